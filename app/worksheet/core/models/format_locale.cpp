/*
 * Holds a fixed table of locales, built on first use and then shared by all look-ups. A look-up
 * compares the code text with the entries in order and falls back to the first one. The references
 * handed out point into that static table, so they stay valid and callers own nothing.
 */
#include "worksheet/core/models/format_locale.h"

namespace worksheet {

namespace {

// The comma is the only separator, so a name in these lists cannot contain one. The bytes are read
// as UTF-8 because many names are not ASCII.
QStringList split(const char *names) { return QString::fromUtf8(names).split(u','); }

// The lists are taken in the order given and their lengths are not checked: months need twelve
// names from January, days seven from Monday.
FormatLocale make(const char *months, const char *monthAbbr, const char *days, const char *dayAbbr, QChar decimal,
                  QChar thousands, const char *currency, bool dayFirst)
{
    FormatLocale locale;
    locale.monthNames = split(months);
    locale.monthAbbreviations = split(monthAbbr);
    locale.dayNames = split(days);
    locale.dayAbbreviations = split(dayAbbr);
    locale.decimalSeparator = decimal;
    locale.thousandsSeparator = thousands;
    locale.currencySymbol = QString::fromUtf8(currency);
    locale.dayFirst = dayFirst;
    return locale;
}

const char *const englishMonths = "January,February,March,April,May,June,July,August,September,October,November,December";
const char *const englishMonthAbbr = "Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec";
const char *const englishDays = "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday";
const char *const englishDayAbbr = "Mon,Tue,Wed,Thu,Fri,Sat,Sun";
const char *const numberedMonths = "1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月";

// The code is a bare pointer, which suffices because the table fills it with string literals that
// live as long as the program.
struct Entry {
    const char16_t *code;
    FormatLocale locale;
};

const std::vector<Entry> &table()
{
    // A function-local static is initialised once, even when several threads make the first call,
    // and is const afterwards.
    static const std::vector<Entry> entries = [] {
        const FormatLocale us = make(englishMonths, englishMonthAbbr, englishDays, englishDayAbbr, u'.', u',', "$", false);
        const FormatLocale uk = make(englishMonths, englishMonthAbbr, englishDays, englishDayAbbr, u'.', u',', "£", true);
        const FormatLocale de = make("Januar,Februar,März,April,Mai,Juni,Juli,August,September,Oktober,November,Dezember",
                                     "Jan,Feb,Mrz,Apr,Mai,Jun,Jul,Aug,Sep,Okt,Nov,Dez",
                                     "Montag,Dienstag,Mittwoch,Donnerstag,Freitag,Samstag,Sonntag", "Mo,Di,Mi,Do,Fr,Sa,So",
                                     u',', u'.', "€", true);
        const FormatLocale fr = make("janvier,février,mars,avril,mai,juin,juillet,août,septembre,octobre,novembre,décembre",
                                     "janv.,févr.,mars,avr.,mai,juin,juil.,août,sept.,oct.,nov.,déc.",
                                     "lundi,mardi,mercredi,jeudi,vendredi,samedi,dimanche",
                                     "lun.,mar.,mer.,jeu.,ven.,sam.,dim.", u',', u' ', "€", true);
        // The numbered month names serve as both the full and the short form here, while the
        // Chinese entry below uses them for the short form only.
        const FormatLocale ja = make(numberedMonths, numberedMonths, "月曜日,火曜日,水曜日,木曜日,金曜日,土曜日,日曜日",
                                     "月,火,水,木,金,土,日", u'.', u',', "¥", false);
        const FormatLocale zh = make("一月,二月,三月,四月,五月,六月,七月,八月,九月,十月,十一月,十二月", numberedMonths,
                                     "星期一,星期二,星期三,星期四,星期五,星期六,星期日", "周一,周二,周三,周四,周五,周六,周日",
                                     u'.', u',', "¥", false);
        // The en-US entry must stay first because enUs() returns the front of the table. French is
        // listed twice since the look-up is case-sensitive and its code contains a letter.
        return std::vector<Entry>{{u"0409", us}, {u"0809", uk}, {u"0407", de}, {u"040C", fr},
                                  {u"040c", fr}, {u"0411", ja}, {u"0804", zh}};
    }();
    return entries;
}

} // namespace

const FormatLocale &FormatLocale::enUs() { return table().front().locale; }

const FormatLocale &FormatLocale::fromLcid(QStringView code)
{
    for (const Entry &entry : table())
        if (code == QStringView(entry.code))
            return entry.locale;
    return enUs();
}

} // namespace worksheet
