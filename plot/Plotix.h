#pragma once
// Plotix: the four-channel plot of the wave monitor and the trial run.
// One window class, exported from the shared library libPlotix. The owning
// dialog places it over its frame control and hands it the display rectangle
// with ShowScreanRect; samples arrive through the Add* operations and show
// after RefreshDisplay. Mouse: a dragged rectangle zooms in, a click zooms out,
// the context menu recolours the channels and switches to the spectrum.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#if defined(PLOTIX_BUILD)
#define PLOTIX_EXPORT __attribute__((visibility("default")))
#else
#define PLOTIX_EXPORT
#endif

// One sample: its index on the time axis and its value (also the record
// format of CopyListPoints).
struct tagMyPoint {
    std::int32_t x;
    float y;
};
static_assert(sizeof(tagMyPoint) == 8, "tagMyPoint is the 8-byte exchange record");

// The modal windows the plot may open. The program routes them through its
// own dialog seam; unset members fall back to QMessageBox, QColorDialog,
// QFileDialog and PlotixSizeDialog.
struct PlotixDialogs {
    std::function<void(QWidget *parent, const QString &text, const QString &caption,
                       QMessageBox::Icon icon)>
        messageBox;
    // Returns the chosen colour, or nothing when the user cancelled.
    std::function<std::optional<QColor>(QWidget *parent, const QColor &preset)> chooseColor;
    // Returns the path chosen to save to, or an empty one when cancelled.
    std::function<QString(QWidget *parent, const QString &title, const QString &filter,
                          const QString &suffix)>
        saveFileName;
    // Returns the size to export the picture at (PlotixSizeDialog, preset to
    // the display size), or nothing when the user cancelled.
    std::function<std::optional<QSize>(QWidget *parent, const QSize &preset)> pictureSize;
};

// What the cursors measure on one channel (GetCursorFigures).
struct PlotixFigures {
    // A figure with no sample to give it (the records there are lost), or
    // one beyond the range of a float, is NaN.
    bool valid = false; // the channel has records
    float valueA = 0, valueB = 0; // the channel's value at each cursor
    float dt = 0;                 // B - A in real units (points x point scale)
    float dValue = 0;             // valueB - valueA
    int count = 0;                // samples between the cursors, both ends included
    // Over those samples (records that are a finite number); 0 when there
    // are none.
    float min = 0, max = 0, mean = 0, rms = 0;
};

struct PlotixPrivate;

class PLOTIX_EXPORT Plotix : public QWidget {
    Q_OBJECT
public:
    explicit Plotix(QWidget *parent = nullptr);
    ~Plotix() override;

    void ShowScreanRect(QRect rc);
    void ShowScreanRect(unsigned left, unsigned top, unsigned right, unsigned bottom);
    void SetXRange(float start, float end, int);
    void SetXRealRange(int start, int end);
    void SetXUnits(QString s);
    void SetYUnitsC(QString s);
    void SetCurrentChannel(QString c1, QString c2, QString c3, QString c4);
    void SetTextColor(unsigned long);
    void SetRangeCHN1(float min, float max, float);
    void SetRangeCHN2(float min, float max);
    void SetRangeCHN3(float min, float max);
    void SetRangeCHN4(float min, float max);
    void SetDisplayCHN1(int show);
    void SetDisplayCHN2(int show);
    void SetDisplayCHN3(int show);
    void SetDisplayCHN4(int show);
    void SetSelectChannelType(unsigned short t1, unsigned short t2, unsigned short t3,
                              unsigned short t4);
    int CreateDrawBuffer(unsigned short n);
    unsigned short GetPerScreanPoints();
    void initial();
    void Clear();
    void AddValueToArraryCHN1(int i, float v);
    void AddValueToArraryCHN2(int i, float v);
    void AddValueToArraryCHN3(int i, float v);
    void AddValueToArraryCHN4(int i, float v);
    void AddRealtimeValueToCHN1(float v);
    void AddRealtimeValueToCHN2(float v);
    void AddRealtimeValueToCHN3(float v);
    void AddRealtimeValueToCHN4(float v);
    void AddValueToArraryHeadCHN1(float v);
    unsigned short CopyListPoints(tagMyPoint *p1, tagMyPoint *p2, tagMyPoint *p3, tagMyPoint *p4,
                                  unsigned short n);
    void RefreshDisplay();

    // Measuring cursors A (0) and B (1), positions in points (record
    // indices, fractions allowed). Ctrl+click places A, Shift+click places
    // B; holding the button drags it. Setting a position shows the cursor.
    void SetCursorPosition(int cursor, float x);
    float GetCursorPosition(int cursor) const;
    void ShowCursor(int cursor, bool show);
    bool IsCursorShown(int cursor) const;
    // Figures of channel 1..4 between the cursors, from the channel's records.
    PlotixFigures GetCursorFigures(int channel) const;

    // Reference run: keeps the records of the channels drawn now and draws
    // them faded under the live traces until cleared; both refresh.
    void KeepAsReference();
    void ClearReference();
    bool HasReference() const;
    // Runs the auto-range over the reference's records, so the scales a new
    // run grew to also hold the kept one; no refresh.
    void FitReference();

    // The picture on screen: the composed frame of the display rectangle
    // with the cursors, scaled to size when one is given.
    QImage GetPicture(QSize size = QSize());
    // Writes GetPicture(size) as PNG; the file is replaced only once it is
    // complete. False when it could not be written.
    bool SavePicture(QString path, QSize size = QSize());
    // The records inside the shown time window of the current zoom level:
    // indices first .. first + count - 1 (count 0 when none).
    int ShownFirstPoint() const;
    int ShownPointCount() const;

    // Spectrum view (also the context menu's "频谱"): each shown channel's
    // magnitude spectrum of the records in the shown time window, with its
    // strongest peaks listed. Samples keep being stored while it is shown;
    // RefreshDisplay recomputes it. Switching back shows the time view with
    // its zoom, cursors and reference as they were. Both refresh.
    void ShowSpectrum(bool show);
    bool IsSpectrumShown() const;

    // The program's dialog seam; an empty member restores the Qt dialog.
    static void setDialogs(PlotixDialogs dialogs);
    // The program's string table, read by WM_PLOT_SHOWTEXT.
    static void setStringTable(std::function<QString(unsigned id)> table);

signals:
    // The user asked, from the context menu, to save the shown time range as
    // a wave file; the owning window writes it.
    void rangeExportRequested();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    friend class PlotixProbe; // white-box access for the library's tests
    void leftRelease(QPoint p);
    void zoomIn(int left, int top, int right, int bottom);
    void limitMessage();
    void onCommand(unsigned id);
    void onShowText(unsigned id);
    void moveCursorTo(int cursor, int px);
    void refreshSpectrum();

    std::unique_ptr<PlotixPrivate> d;
};
