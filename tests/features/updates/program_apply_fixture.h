#pragma once

#include "core/utils/app_error.h"
#include "features/updates/data/program_process_control.h"
#include "features/updates/data/system_program_process_control.h"
#include "features/updates/data/update_paths.h"
#include "support/gtest_qt_printers.h"
#include "support/process_probe.h"
#include "support/signal_wait.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <vector>

// A stand-in for the running program. The apply script waits for a real
// process of the test (a "sleep"), and ending the program ends that process
// instead of the test. Detached starts go to the system unless told not to.
class FakeRunningProgram : public ProgramProcessControl {
public:
    FakeRunningProgram()
    {
        program.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        program.waitForStarted();
    }
    ~FakeRunningProgram() override
    {
        program.kill();
        program.waitForFinished();
    }

    qint64 processId() const override { return program.processId(); }
    qint64 startDetached(const QString &executable, const QStringList &arguments) override
    {
        started.push_back(QStringList{executable} + arguments);
        if (beforeStart)
            beforeStart();
        if (launchFailure)
            throw AppError::io(*launchFailure);
        if (!launch)
            return 999999999;
        return SystemProgramProcessControl::shared()->startDetached(executable, arguments);
    }
    void stopDetached(qint64 pid) override
    {
        stopped.push_back(pid);
        if (launch)
            SystemProgramProcessControl::shared()->stopDetached(pid);
    }
    void endProcess(int exitCode) override
    {
        endedWith.push_back(exitCode);
        end();
    }
    void end()
    {
        program.kill();
        program.waitForFinished();
    }

    QProcess program;
    bool launch = true;
    std::optional<QString> launchFailure;
    std::function<void()> beforeStart;
    std::vector<QStringList> started;
    std::vector<qint64> stopped;
    std::vector<int> endedWith;
};

struct ZipEntry {
    QString name;
    QByteArray content;
    mode_t mode = 0644;
};

inline void writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    std::vector<QByteArray> keep;
    keep.reserve(entries.size());
    for (const ZipEntry &e : entries) {
        keep.push_back(e.content);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFREG | e.mode) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// An executable "orvanta" that records, when started, which one it is and
// the arguments it got, in restarted.txt beside itself.
inline QByteArray programScript(const char *which)
{
    return QByteArray("#!/bin/sh\nd=${0%/*}\n{ printf '%s\\n' ") + which
        + "; for a do printf '[%s]\\n' \"$a\"; done; } >\"$d/restarted.tmp\" && mv \"$d/restarted.tmp\" "
          "\"$d/restarted.txt\"\n";
}

inline void writeExecutable(const QString &path, const QByteArray &content)
{
    writeText(path, content);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A program folder whose path holds what a shell would take for code. The
// backup of the program folder reads "\\" as a separator, as everywhere
// the program reads paths: only the script's own runs use it.
inline QString hostileFolderName(bool withBackslash = false)
{
    return QStringLiteral("prog 'q' $(touch PWNED) `touch PWNED2` \"d\" ;x & ~ *")
        + (withBackslash ? QStringLiteral(" \\") : QString());
}

// Packages that would fill the disk once unpacked: an entry of 4 MiB of
// zeros deflated to a few kilobytes, and more entries than any package has.
struct OversizedPackage {
    const char *name;
    std::vector<ZipEntry> entries;
    QString refusal;
};

inline std::vector<OversizedPackage> oversizedPackages()
{
    std::vector<ZipEntry> many;
    many.reserve(100001);
    for (int i = 0; i < 100001; ++i)
        many.push_back({QStringLiteral("f/%1").arg(i), QByteArray()});
    return {
        {"an entry inflating a thousandfold", {{"orvanta", QByteArray(4 * 1024 * 1024, '\0'), 0755}},
         QStringLiteral("Элемент архива «orvanta» сжат в ")},
        {"100,001 entries", std::move(many), QStringLiteral("В архиве 100001 элементов — больше допустимых 100000.")},
    };
}
