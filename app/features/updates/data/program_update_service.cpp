/*
 * Publishes a program package for remote clients and installs a staged one by writing a sh script
 * and starting it detached. A schedule call checks its inputs, builds a header of quoted variables
 * in front of the fixed body, saves the script, clears the traces of an earlier run and starts
 * /bin/sh on it. The script then works alone: it waits for the process id it was given, copies the
 * staged files beside the old ones, renames them into place, writes a result and starts the
 * program again. The two sides share no memory, only the header's values and files: the script,
 * its log, its result and the cancel marker. Cancelling therefore has effect only until the script
 * has passed its last check of that marker.
 */
#include "features/updates/data/program_update_service.h"

#include "core/utils/app_error.h"
#include "features/updates/data/system_program_process_control.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/file_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kTag = QStringLiteral("ProgramUpdate");

// The body of every apply script. It reads the header's variables and the
// restart arguments ("$@") and nothing else; outside values only ever
// appear in it as quoted expansions.
constexpr const char kScriptBody[] = R"SH(
log() {
    printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$LogPath" 2>/dev/null
}

# A JSON string: control characters become blanks, backslash and double
# quote are escaped; other bytes (UTF-8) pass unchanged.
json_text() {
    printf '"'
    printf '%s' "$1" | LC_ALL=C tr '\000-\037' ' ' | LC_ALL=C sed 's/[\\"]/\\&/g'
    printf '"'
}

now_ms() {
    ms=$(date +%s%3N 2>/dev/null)
    case $ms in
        '' | *[!0-9]*) ms="$(date +%s)000" ;;
    esac
    printf '%s' "$ms"
}

# ok, exit code, detail; written under a temporary name, then renamed.
write_result() {
    result_tmp=$ResultPath.tmp.$$
    mkdir -p -- "${ResultPath%/*}" 2>/dev/null
    if printf '{"ok":%s,"exitCode":%s,"version":%s,"detail":%s,"atMs":%s}' \
        "$1" "$2" "$(json_text "$TargetVersion")" "$(json_text "$3")" "$(now_ms)" >"$result_tmp" 2>/dev/null \
        && mv -f -- "$result_tmp" "$ResultPath" 2>/dev/null; then
        return 0
    fi
    rm -f -- "$result_tmp" 2>/dev/null
    log "result not written: $ResultPath"
}

# Process id and, when known, its start time in clock ticks: a process id
# taken over by another program after ours ended does not count.
proc_running() {
    case $1 in
        '' | *[!0-9]*) return 1 ;;
    esac
    if [ ! -d /proc/self ]; then
        kill -0 "$1" 2>/dev/null
        return
    fi
    stat_line=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$stat_line" ] || return 1
    stat_line=${stat_line##*) }
    # The fields are split on purpose, never expanded as file names.
    set -f
    # shellcheck disable=SC2086
    set -- "$2" $stat_line
    set +f
    want_start=$1
    shift
    case $1 in
        Z* | X* | x*) return 1 ;;
    esac
    [ -z "$want_start" ] && return 0
    [ $# -ge 20 ] || return 0
    shift 19
    [ "$1" = "$want_start" ]
}

program_running() {
    proc_running "$WaitPid" "$WaitStart"
}

# Other processes running the program's executable.
exe_pids() {
    for proc_dir in /proc/[0-9]*; do
        proc_id=${proc_dir#/proc/}
        [ "$proc_id" = "$$" ] && continue
        proc_exe=$(readlink "$proc_dir/exe" 2>/dev/null) || continue
        [ "$proc_exe" = "$Exe" ] && printf '%s\n' "$proc_id"
    done
}

exe_locked() {
    program_running && return 0
    [ -n "$(exe_pids)" ]
}

stop_lockers() {
    stopped=' '
    for proc_id in $(if program_running; then printf '%s\n' "$WaitPid"; fi; exe_pids); do
        case $stopped in
            *" $proc_id "*) continue ;;
        esac
        stopped="$stopped$proc_id "
        log "$1 stop pid=$proc_id"
        kill -KILL "$proc_id" 2>/dev/null
    done
}

start_program() {
    log "starting $Exe $*"
    if [ ! -f "$Exe" ] || [ ! -x "$Exe" ]; then
        log "restart failed: not an executable file: $Exe"
        return
    fi
    # In a session of its own, and not as a background job of this script,
    # which would start it with interrupt and quit signals ignored.
    if command -v setsid >/dev/null 2>&1; then
        setsid -f "$Exe" "$@" </dev/null >/dev/null 2>&1
    else
        "$Exe" "$@" </dev/null >/dev/null 2>&1 &
    fi
}

# Exit code, detail, then the restart arguments.
fail_and_restart() {
    fail_code=$1
    fail_detail=$2
    shift 2
    log "fail code=$fail_code detail=$fail_detail"
    write_result false "$fail_code" "$fail_detail"
    if exe_locked; then
        log "skip restart: exe still running"
    else
        start_program "$@"
    fi
    exit "$fail_code"
}

# Runs a program of sh over every staged file, paths relative to the
# staging folder as its arguments, the program folder in the environment.
# The settings file, the log files and the folders of the installation's
# own data are left out at any depth.
staged_files() {
    (cd "$Staging" && ORVANTA_APPLY_ROOT=$Root find . \
        \( -type d \( -name "$UpdatesDir" -o -name "$DatabaseDir" -o -name "$BackupsDir" \) -prune \) -o \
        \( -type f ! -name "$ConfigFile" ! -name orvanta.log ! -name orvanta.log.old \
        -exec sh -c "$1" orvanta-apply {} + \))
}

# First every new file is copied beside the one it replaces; only when all
# copies are whole are they renamed over the old files, so a failed copy
# leaves the program as it was. A file that was executable stays so. These
# are programs of their own, run by find: their text is not expanded here.
# shellcheck disable=SC2016
prepare='for f do
    dst=$ORVANTA_APPLY_ROOT/${f#./}
    new=$dst.orvanta-apply-new
    if [ -d "$dst" ] && [ ! -L "$dst" ]; then
        echo "a folder stands where a file goes: $dst" >&2
        exit 1
    fi
    mkdir -p -- "${dst%/*}" || exit 1
    rm -f -- "$new" || exit 1
    cp -- "$f" "$new" || { rm -f -- "$new"; exit 1; }
    if [ -f "$dst" ] && [ -x "$dst" ]; then chmod +x "$new" || exit 1; fi
done'
# shellcheck disable=SC2016
commit='for f do
    dst=$ORVANTA_APPLY_ROOT/${f#./}
    mv -f -T -- "$dst.orvanta-apply-new" "$dst" || exit 1
done'
# shellcheck disable=SC2016
rollback='for f do
    rm -f -- "$ORVANTA_APPLY_ROOT/${f#./}.orvanta-apply-new"
done'

rm -f -- "$LogPath"
log "wait pid=$WaitPid exe=$Exe staging=$Staging root=$Root"
n=0
while [ "$n" -lt "$WaitTries" ] && program_running; do
    if [ -e "$CancelPath" ]; then
        log "cancelled by the program"
        exit 3
    fi
    sleep 0.2
    n=$((n + 1))
done
if [ -e "$CancelPath" ]; then
    log "cancelled by the program"
    exit 3
fi
log "wait finished n=$n"
trap 'log "exception: stopped by a signal"; write_result false 1 "stopped by a signal"; exit 1' INT TERM

if program_running; then
    log "pid still alive after wait, forcing stop"
    stop_lockers timeout
    sleep 0.8
else
    stop_lockers pre-copy
    sleep 0.4
fi
if exe_locked; then
    fail_and_restart 32 "orvanta still running after wait/kill; see last_apply.log" "$@"
fi
if [ ! -d "$Staging" ]; then
    fail_and_restart 2 "staging missing: $Staging" "$@"
fi

errors=$LogPath.errors
log "copy $Staging -> $Root (left alone: $ConfigFile orvanta.log orvanta.log.old $UpdatesDir/ $DatabaseDir/ $BackupsDir/)"
if ! staged_files "$prepare" 2>"$errors"; then
    code=8
    staged_files "$rollback" 2>/dev/null
    outcome="copy failed (exit=8)"
    after="the program folder is unchanged"
elif ! staged_files "$commit" 2>>"$errors"; then
    code=9
    outcome="replace failed (exit=9)"
    after="the program folder may be partly updated: restore it from the program backup"
else
    code=0
fi
first_error=
if [ -s "$errors" ]; then
    first_error=$(head -n 1 "$errors")
    while IFS= read -r line || [ -n "$line" ]; do
        log "copy: $line"
    done <"$errors"
fi
rm -f -- "$errors"
log "copy exit=$code"
if [ "$code" -ne 0 ]; then
    fail_and_restart "$code" "$outcome: ${first_error:-no reason given}; $after — see last_apply.log" "$@"
fi

rm -rf -- "$Download" "$StagingTemp" 2>/dev/null
write_result true 0 ok
start_program "$@"
exit 0
)SH";

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks
// since boot; empty when it cannot be read.
QString processStartTicks(qint64 pid)
{
    // The kernel makes this text up on each read, so there is no file to go stale. Where /proc
    // does not exist the open fails and the start time stays empty, which the script takes as
    // "compare the process id alone".
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // The name in parentheses may itself contain blanks and parentheses, so the last one ends it.
    // In "812 (my (x) app) S 1 ..." a search for the first would stop inside the name and shift
    // every field after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skipping two characters passes the parenthesis and the blank after it, so index 0 holds
    // field 3, the process state.
    const QList<QByteArray> fields = line.mid(close + 2).trimmed().split(' ');
    // The fields after the name start at field 3.
    if (fields.size() < 20)
        return {};
    // Field 22 is at index 22 - 3 = 19, hence at least 20 fields. The conversion only proves that
    // the text is a number; the original digits are returned, because the script compares them as
    // text with what it reads itself.
    bool ok = false;
    fields.at(19).toULongLong(&ok);
    return ok ? QString::fromLatin1(fields.at(19)) : QString();
}

// Neither a line of shell text nor a program argument can carry a zero character: the value would
// arrive cut or changed. Such input is refused before anything is written to disk.
void requireNoNul(const QString &text, const QString &name)
{
    if (text.contains(QChar(0)))
        throw AppError::invalidArgument(name, QStringLiteral("путь содержит нулевой символ"), text);
}

} // namespace

// A null process control selects the shared system one, so the pointer is set before any method or
// processes() uses it. The wait count goes into the script's header as it is; a count of 0 skips
// the waiting loop altogether.
ProgramUpdateService::ProgramUpdateService(UpdatePaths paths, std::shared_ptr<ProgramProcessControl> processes,
                                           int waitTries)
    : _paths(std::move(paths)), _processes(processes ? std::move(processes) : SystemProgramProcessControl::shared()),
      _waitTries(waitTries)
{
}

// Inside single quotes the shell gives no character a meaning except the closing quote, so that is
// the only one to replace. Each one closes the literal, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. An empty text becomes '', which still counts as one argument.
QString ProgramUpdateService::shellSingleQuote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The zip is replaced first and the version text last, so a new version is not announced before
// its package has been copied.
void ProgramUpdateService::publishDistributedProgramPackage(const QString &version, const QString &zipPath) const
{
    // Trimming comes before the check, so the text that is checked is also the text that is
    // written: " 1.4.2 " is published as "1.4.2".
    const QString trimmed = version.trimmed();
    // Clients turn the published version into file names of their own.
    UpdatePaths::requireSingleFileName(trimmed);
    if (!QFileInfo(zipPath).isFile())
        throw AppError::io(QStringLiteral("Пакет программы не найден: %1").arg(zipPath));
    const QString dir = _paths.distributedDir();
    if (!QDir().mkpath(dir))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(dir));
    // The canonical path of a missing file is empty. On the first publication the two paths
    // therefore differ and the copy is made.
    const QString zipTarget = _paths.distributedProgramZipPath();
    // The published package itself may be installed again.
    if (QFileInfo(zipPath).canonicalFilePath() != QFileInfo(zipTarget).canonicalFilePath())
        copyFileReplacing(zipPath, zipTarget);
    // The text goes to a temporary file that takes the final name only on commit. If opening,
    // writing or committing fails, the earlier version file stays as it was.
    QSaveFile file(_paths.distributedProgramVersionPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(trimmed.toUtf8()) != trimmed.toUtf8().size() || !file.commit())
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2")
                               .arg(_paths.distributedProgramVersionPath(), file.errorString()));
    AppLogger::instance().info(QStringLiteral("Пакет для клиентов: %1 (%2)").arg(zipTarget, trimmed), kTag);
}

// The executable and content paths are used as given, so the caller must pass them absolute. The
// process to wait for must be alive at this point, because its start time is read here.
QString ProgramUpdateService::buildScript(qint64 waitPid, const QString &executablePath,
                                          const QStringList &restartArguments, const QString &contentRoot,
                                          const QString &targetVersion) const
{
    // Every path absolute: the script changes its folder while it copies.
    const UpdatePaths paths(QDir(_paths.applicationRoot()).absolutePath());
    const auto line = [](const char *name, const QString &value) {
        // A line break in the value stays inside the quotes and so remains part of the value. The
        // name is not quoted and must be a plain shell variable name.
        return QString::fromLatin1(name) + QLatin1Char('=') + shellSingleQuote(value) + QLatin1Char('\n');
    };
    QString header = QStringLiteral("#!/bin/sh\n"
                                    "# Installs one staged program package; written by the program for this "
                                    "update and run once.\n");
    header += QStringLiteral("WaitPid=%1\n").arg(waitPid);
    // With the start time the script can tell the awaited process from a later one that was given
    // the same id.
    header += line("WaitStart", processStartTicks(waitPid));
    // The files are copied from this folder, while StagingTemp below is the folder removed after
    // success. After a failure the download and staging folders are left in place.
    header += line("Staging", contentRoot);
    header += line("Root", paths.applicationRoot());
    header += line("Exe", executablePath);
    header += line("Download", paths.downloadDir());
    header += line("StagingTemp", paths.stagingDir());
    header += line("ResultPath", paths.applyResultPath());
    header += line("LogPath", paths.lastApplyLogPath());
    header += line("CancelPath", paths.applyCancelPath());
    header += line("TargetVersion", targetVersion);
    // This name and the three folder names below are used as find -name patterns, so a *, ? or [
    // in them would match other names too. They are matched at any depth of the staging folder.
    header += line("ConfigFile", QStringLiteral("orvanta.config.json"));
    header += line("UpdatesDir", QStringLiteral("updates"));
    header += line("DatabaseDir", QStringLiteral("database"));
    header += line("BackupsDir", QStringLiteral("backups"));
    // With 600 tries of 0.2 s the script waits about 120 s. After that it kills the program, and
    // gives up with code 32 if the program is still there.
    header += QStringLiteral("WaitTries=%1\n").arg(_waitTries);
    // The two dashes keep an argument such as --flag from being read as an option of set itself.
    // The arguments --flag and a b give set -- '--flag' 'a b', and "$@" hands them on as exactly
    // two words; an empty list clears the arguments.
    header += QStringLiteral("# the restart arguments\nset --");
    for (const QString &argument : restartArguments)
        header += QLatin1Char(' ') + shellSingleQuote(argument);
    header += QLatin1Char('\n');
    // The header must come first because the body reads its variables from the start. The body
    // contains a dash outside ASCII, so it is decoded as UTF-8.
    return header + QString::fromUtf8(kScriptBody);
}

qint64 ProgramUpdateService::scheduleApplyAndRestart(const QString &executablePath,
                                                     const QStringList &restartArguments, const QString &contentRoot,
                                                     const QString &targetVersion) const
{
    UpdatePaths::requireSingleFileName(targetVersion);
    requireNoNul(executablePath, QStringLiteral("executablePath"));
    requireNoNul(contentRoot, QStringLiteral("contentRoot"));
    for (const QString &argument : restartArguments)
        requireNoNul(argument, QStringLiteral("restartArguments"));
    // The script compares the executable with what the system reports for
    // running processes, which is the resolved absolute path.
    const QFileInfo exeInfo(executablePath);
    // A missing file has an empty canonical path, so the plain absolute path takes its place.
    const QString exe = exeInfo.exists() ? exeInfo.canonicalFilePath() : exeInfo.absoluteFilePath();
    const QString staging = QFileInfo(contentRoot).absoluteFilePath();

    if (!QDir().mkpath(_paths.stateDir()))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(_paths.stateDir()));
    const qint64 waitPid = _processes->processId();
    const QString scriptPath = _paths.applyScriptPath();
    // Encoded once, so the size compared below counts bytes; a Cyrillic letter in a path takes
    // two.
    const QByteArray script = buildScript(waitPid, exe, restartArguments, staging, targetVersion).toUtf8();
    // The commit puts a whole new file under the name, so a shell still reading an earlier script
    // keeps its own text and the new one never starts on half a script.
    QSaveFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit())
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(scriptPath, file.errorString()));
    // Only the new script's log may appear, and a cancellation of an earlier
    // update must not stop this one.
    QFile::remove(_paths.lastApplyLogPath());
    // A marker left behind would make the new script exit with code 3 without writing a result, so
    // a failed removal ends the call here, before the start.
    if (QFileInfo::exists(_paths.applyCancelPath()) && !QFile::remove(_paths.applyCancelPath()))
        throw AppError::io(QStringLiteral("Не удалось удалить %1").arg(_paths.applyCancelPath()));

    AppLogger::instance().info(QStringLiteral("Запланировано обновление (POSIX sh): pid=%1 script=%2 log=%3 args=[%4]")
                                   .arg(waitPid)
                                   .arg(scriptPath, _paths.lastApplyLogPath(), restartArguments.join(QStringLiteral(", "))),
                               kTag);
    qint64 scriptPid = 0;
    try {
        // The script is passed to sh as an argument and therefore needs no execute permission.
        scriptPid = _processes->startDetached(QStringLiteral("/bin/sh"), {scriptPath});
    } catch (const std::exception &e) {
        throw AppError::io(QStringLiteral("Не удалось запустить apply-скрипт (%1)").arg(exceptionText(e)));
    }
    AppLogger::instance().info(
        QStringLiteral("Apply-процесс создан (setsid): pid=%1 script=%2").arg(scriptPid).arg(scriptPath), kTag);
    // This is the script's id, not the awaited program's; cancelScheduledApply expects it.
    return scriptPid;
}

void ProgramUpdateService::cancelScheduledApply(qint64 scriptProcessId) const
{
    // The marker is written before the stop, so a script that outlives the stop while still
    // waiting finds it on its next turn. The script tests only that the file exists and does not
    // read the id in it. The marker stays until the next schedule call removes it.
    QSaveFile marker(_paths.applyCancelPath());
    if (!marker.open(QIODevice::WriteOnly) || marker.write(QByteArray::number(scriptProcessId)) < 0 || !marker.commit())
        AppLogger::instance().warning(
            QStringLiteral("Не удалось записать %1: %2").arg(_paths.applyCancelPath(), marker.errorString()), kTag);
    // Reached even when the marker could not be written; stopping the process is then the only
    // thing that holds the script back.
    _processes->stopDetached(scriptProcessId);
}
