#pragma once
// A Qt Linguist translation file (.ts) as the language tests read it: each
// message with its context, source text, translation and state.

#include <QList>
#include <QString>

struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type; // "" when finished, else "unfinished", "vanished", "obsolete"
};

// The messages of the file at path; false with *error when it cannot be read
// or is no translation file.
bool readTsFile(const QString &path, QList<TsMessage> *messages, QString *error);

// What is wrong with one message's translation, or an empty text: not
// finished, empty, still Chinese, or its %1.. place markers or its shortcut
// mark unlike the source's.
QString translationProblem(const TsMessage &m);

// A Chinese character (or CJK punctuation or a full-width form) in text.
bool hasChinese(const QString &text);
