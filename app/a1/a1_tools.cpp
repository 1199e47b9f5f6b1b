/*
 * Converts between column indexes and letters in a base 26 that has no zero digit, which is why
 * both directions shift by one.
 */
#include "a1/a1_tools.h"

#include "core/utils/app_error.h"

namespace a1 {

QString A1Tools::a1Letters(qint64 columnIndex)
{
    if (columnIndex < 0)
        throw AppError(QStringLiteral("column %1 must be positive").arg(columnIndex), AppError::Kind::InvalidArgument);
    QChar buffer[16];
    int count = 0;
    qint64 n = columnIndex;
    while (n > 25) {
        buffer[count++] = QChar(u'A' + int(n % 26));
        // The -1 accounts for the missing zero: 27 yields B, then 27 / 26 - 1 = 0 yields A, read
        // backwards as "AB".
        n = n / 26 - 1;
    }
    buffer[count++] = QChar(u'A' + int(n));
    QString letters(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        letters[i] = buffer[count - 1 - i];
    return letters;
}

qint64 A1Tools::columnIndexOf(QStringView letters)
{
    constexpr qint64 saturation = qint64(1) << 40;
    qint64 c = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.unicode();
        int value = 0;
        if (u >= u'A' && u <= u'Z')
            value = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            value = u - u'a' + 1;
        c = c * 26 + value;
        // Checking after each letter keeps c small enough that the next multiplication by 26
        // cannot overflow.
        if (c > saturation)
            return saturation;
    }
    return c - 1;
}

} // namespace a1
