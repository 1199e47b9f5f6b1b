#pragma once

#include <QByteArray>
#include <QString>

// A plain text methodology as Markdown: strict UTF-8, else Latin-1 byte by
// byte; no byte order mark; LF line ends; no trailing blanks; runs of empty
// lines become one, none at the end. Nothing is added or escaped.
class TxtToMarkdownConverter {
public:
    QString convertFileToMarkdown(const QString &path) const;
    QString convertBytesToMarkdown(const QByteArray &bytes) const;
    QString convertStringToMarkdown(QString text) const;
};
