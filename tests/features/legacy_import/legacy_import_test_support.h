#pragma once

#include "features/legacy_import/domain/access_dump_texts.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>

// Staging directories and stand-ins of the dump tool for the import tests.
namespace legacytest {

// A shell script of more than 4096 bytes (the size a real tool has at
// least) named like the dump tool, executable.
inline QString makeFakeDumpTool(const QString &directory, const QByteArray &body, int padTo = 5000)
{
    QByteArray script = "#!/bin/sh\n";
    while (script.size() < padTo - body.size() - 2)
        script += "# stand-in of the dump tool for tests\n";
    script += body + "\n";
    const QString path = QDir(directory).filePath(accessdump::toolFileName());
    writeText(path, script);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return path;
}

// Shell quoting for a path baked into a fake tool's script.
inline QByteArray shellQuoted(const QString &text)
{
    QByteArray q = text.toUtf8();
    q.replace("'", "'\\''");
    return "'" + q + "'";
}

// A tool that copies a prepared staging tree into --output, writes its
// --input argument to inputRecord, and logs like the real one.
inline QString makeCopyingDumpTool(const QString &directory, const QString &stagingSource, const QString &inputRecord)
{
    const QByteArray body =
        "in=''; out=''\n"
        "while [ $# -gt 0 ]; do\n"
        "  case \"$1\" in\n"
        "    --input) in=\"$2\"; shift ;;\n"
        "    --output) out=\"$2\"; shift ;;\n"
        "    --probe-bde) echo bde_ok; exit 0 ;;\n"
        "  esac\n"
        "  shift\n"
        "done\n"
        "printf '%s' \"$in\" > " + shellQuoted(inputRecord) + "\n"
        "echo \"[OrvantaMdbDump] ovtmain: $in/ovtmain.mdb user_tables=3\" >&2\n"
        "cp -R " + shellQuoted(stagingSource) + "/. \"$out\"/ || exit 2\n"
        "echo \"[OrvantaMdbDump] dump OK: $in -> $out\" >&2\n"
        "exit 0\n";
    return makeFakeDumpTool(directory, body);
}

using Files = std::vector<std::pair<QString, QByteArray>>;

// Writes the files (paths relative to the staging directory), and a
// manifest unless the list names one.
inline void writeStaging(const QString &staging, const Files &files, bool withManifest = true)
{
    QDir().mkpath(QDir(staging).filePath(QStringLiteral("ovtmain")));
    if (withManifest)
        writeText(QDir(staging).filePath(QStringLiteral("manifest.json")), "{\"ovtmain\": \"ovtmain\", \"data\": []}");
    for (const auto &[name, text] : files)
        writeText(QDir(staging).filePath(name), text);
}

// A small legacy year: two forms, a table with rows, columns and titles,
// controls, conditions, organisations, a report level and a summary report,
// annual values and the values of level 2.
inline Files richLegacyYear()
{
    return {
        {"ovtmain/forms.json",
         R"([{"id":1,"formname":" f12 ","decipher":"Форма 12","ind":2,"net":0},)"
         R"({"ID":2,"FormName":"f30","Decipher":"Штаты","Ind":1,"Net":1},{"formname":"no id"}])"},
        {"ovtmain/int_control.json",
         R"([{"formid":1,"tble":"T1","lft":"[1,1]","rght":"[1,2]","reltion":">=","cycl":"","commnt":"c1"},)"
         R"({"formid":0,"tble":"  ","lft":"a","rght":"b","reltion":"=","cycl":"x","commnt":""},)"
         R"({"formid":1,"tble":"T1","lft":"a","rght":"b","reltion":"  ","commnt":"skipped"}])"},
        {"ovtmain/tables.json",
         R"([{"ident":10,"form":1,"tablen":"T1","name":"Таблица 1","fixcols":2,"fixrows":1,"floattype":true,"scan":0}])"},
        {"ovtmain/columns.json",
         R"([{"table":10,"column":1,"width":"80,5","is_custom":0},{"table":10,"column":2,"width":60}])"},
        {"ovtmain/rows.json", R"([{"table":10,"row":1,"height":20},{"table":10,"row":2,"height":18.5}])"},
        {"ovtmain/titles.json",
         R"([{"table":10,"row":0,"column":1,"txt":"Всего","fontname":"Times New Roman","fontsize":12,)"
         R"("fontbold":-1,"tchars":"TL9"},{"table":10,"row":1,"column":0,"txt":"Строка\u0003 1"}])"},
        {"ovtmain/conditions.json",
         R"([{"tid":10,"row":1,"column":2,"type":false,"formula":"[1,1]*2","koeff":2.5,"types":""},)"
         R"({"tid":10,"row":2,"column":2,"type":true,"formula":"x"}])"},
        {"ovtmain/administration.json",
         R"([{"id":1,"unit":"Область","dependence":0,"country":1,"ind":1},)"
         R"({"id":5,"unit":"Больница","dependence":1,"medicaltype":3,"ind":2}])"},
        {"ovtmain/subreps.json", R"([{"id":2,"name":"Квартал"}])"},
        {"ovtmain/reports.json", R"([{"id":7,"report":"Свод","include":"12, 7, 12","net":1}])"},
        {"ovtmain/ADMINISTRATIONEXT.JSON",
         R"([{"adm_id":5,"orvanta_1_id":"EXT-5","type":""},{"adm_id":7,"orvanta_1_id":"R-7","type":" Report "}])"},
        {"data/annual.json",
         R"([{"hospital":5,"year":2019,"table":10,"column":1,"row":1,"data":12.5},)"
         R"({"hospital":5,"table":10,"column":2,"row":1,"data":"1,5"},)"
         R"({"hospital":5,"year":2019,"table":10,"column":2,"row":2,"data":null}])"},
        {"data/rep_annual.json", R"([{"hospital":7,"year":2019,"table":10,"column":1,"row":1,"data":99}])"},
        {"data/sub_2.json", R"([{"hospital":5,"year":2019,"table":10,"column":1,"row":1,"data":3}])"},
    };
}

} // namespace legacytest
