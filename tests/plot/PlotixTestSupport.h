#pragma once
// Helpers shared by the plot tests: white-box access to the widget, a
// recorder for its modal windows, and a parent that records posted messages.

#include "plot/Plotix.h"
#include "plot/PlotixPrivate.h"
#include "common/PostedMessage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <optional>
#include <vector>

class PlotixProbe {
public:
    static PlotixPrivate &d(Plotix &p) { return *p.d; }
    static PlotixState &st(Plotix &p) { return p.d->st; }
};

// Records every message box and answers colour, file and picture size
// requests from queues. A box or request no test expected is left in the
// lists, and cleanup() of the tests fails on it.
struct DialogRecorder {
    struct Box {
        QString text, caption;
        QMessageBox::Icon icon;
    };
    std::vector<Box> boxes;
    std::vector<QColor> colorPresets;
    std::deque<std::optional<QColor>> colorAnswers;
    std::vector<QString> saveTitles;  // file dialogs asked for
    std::deque<QString> saveAnswers; // their answers; none left: cancelled
    std::vector<QSize> sizePresets;  // picture sizes asked for, by their preset
    std::deque<std::optional<QSize>> sizeAnswers; // none left: cancelled

    void install()
    {
        Plotix::setDialogs({[this](QWidget *, const QString &text, const QString &caption,
                                   QMessageBox::Icon icon) { boxes.push_back({text, caption, icon}); },
                            [this](QWidget *, const QColor &preset) -> std::optional<QColor> {
                                colorPresets.push_back(preset);
                                if (colorAnswers.empty())
                                    return std::nullopt;
                                auto a = colorAnswers.front();
                                colorAnswers.pop_front();
                                return a;
                            },
                            [this](QWidget *, const QString &title, const QString &, const QString &) {
                                saveTitles.push_back(title);
                                if (saveAnswers.empty())
                                    return QString();
                                QString a = saveAnswers.front();
                                saveAnswers.pop_front();
                                return a;
                            },
                            [this](QWidget *, const QSize &preset) -> std::optional<QSize> {
                                sizePresets.push_back(preset);
                                if (sizeAnswers.empty())
                                    return std::nullopt;
                                auto a = sizeAnswers.front();
                                sizeAnswers.pop_front();
                                return a;
                            }});
    }
    void reset()
    {
        boxes.clear();
        colorPresets.clear();
        colorAnswers.clear();
        saveTitles.clear();
        saveAnswers.clear();
        sizePresets.clear();
        sizeAnswers.clear();
    }
};

struct PostedRecord {
    unsigned msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// Stands in for the owning dialog: keeps what the plot posts to it.
class MessageSink : public QWidget {
public:
    std::vector<PostedRecord> posted;
    std::vector<PostedRecord> take(unsigned msg)
    {
        QCoreApplication::sendPostedEvents(this, CPostedMessage::kType);
        std::vector<PostedRecord> out, rest;
        for (const auto &r : posted)
            (r.msg == msg ? out : rest).push_back(r);
        posted = rest;
        return out;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == CPostedMessage::kType) {
            const auto *m = static_cast<CPostedMessage *>(e);
            posted.push_back({m->message(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

// The texts of a row of labels, in order.
inline QStringList texts(const std::vector<PlotixText> &v)
{
    QStringList out;
    for (const auto &t : v)
        out << t.text;
    return out;
}

// A move with the left button held, as the window system reports it.
inline void dragTo(QWidget *w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}


// The measuring tests' plot: an 820 x 360 display, channels 1 and 2 drawn,
// 1000 points on a time axis of 0..2000, both channels on -100..100.
inline void setUpTwoChannels(Plotix &p)
{
    p.ShowScreanRect(QRect(0, 0, 820, 360));
    p.resize(820, 360);
    p.SetSelectChannelType(1, 1, 0, 0);
    p.CreateDrawBuffer(1000);
    p.SetXRange(0, 1000, 1);
    p.SetXRealRange(0, 2000);
    p.SetRangeCHN1(-100, 100, 1);
    p.SetRangeCHN2(-100, 100);
    p.SetDisplayCHN1(1);
    p.SetDisplayCHN2(1);
    p.initial();
}
