/*
 * Turns a text file into Markdown along one chain: the bytes are read whole, decoded to a string,
 * then normalised line by line. A caller that already holds bytes or a string can enter at the
 * later step.
 */
#include "features/methodology_documents/domain/txt_to_markdown_converter.h"

#include "core/utils/app_error.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

QString TxtToMarkdownConverter::convertFileToMarkdown(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    return convertBytesToMarkdown(file.readAll());
}

QString TxtToMarkdownConverter::convertBytesToMarkdown(const QByteArray &bytes) const
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return convertStringToMarkdown(std::move(text));
}

QString TxtToMarkdownConverter::convertStringToMarkdown(QString text) const
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs go first: were lone CRs replaced before them, "a\r\nb" would become "a\n\nb" and gain
    // an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList kept;
    bool previousEmpty = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
        if (line.isEmpty()) {
            // Lines are already cut here, so "a", "", "  ", "b" keeps "a", "", "b"; empty lines at
            // the start of the text also shrink to one, not to none.
            if (!previousEmpty)
                kept << line;
            previousEmpty = true;
        } else {
            kept << line;
            previousEmpty = false;
        }
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n'));
}
