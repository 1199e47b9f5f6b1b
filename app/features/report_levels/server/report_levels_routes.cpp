/*
 * Serves the report levels over HTTP: listing, creating, renaming and moving, deleting, and
 * summing. Each handler builds a repository on the databases of the caller, so requests work on
 * the caller's own levels. Reading asks for the token guard, the changes for the supervisor guard.
 * Handlers refuse bad input by throwing, and do so before the first write; creating a level also
 * takes its row back when the data file cannot be made.
 */
#include "features/report_levels/server/report_levels_routes.h"

#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "features/report_levels/data/report_levels_wire.h"
#include "features/report_levels/data/sub_reports_merge_service.h"
#include "server/http/api_request.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QRegularExpression>

namespace {

const QString kDuplicateTitle = QStringLiteral("Подотчёт с таким названием уже существует");

// Level ids in paths are plain decimal integers.
qint64 levelIdOf(const ApiRequest &request)
{
    // At most 18 digits are let through, and the largest qint64 has 19, so the conversion below
    // cannot overflow. "+7" gives 7, while "12a" or an empty id is refused.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString text = QString::fromStdString(request.pathParam("id")).trimmed();
    if (!decimal.match(text).hasMatch())
        throw formatFailure(QStringLiteral("Invalid id"));
    return text.toLongLong();
}

std::optional<SubReport> findActive(LocalSubReportsRepository &repo, qint64 id)
{
    // Goes through the active list, so an id that is not active gives nothing, just like one that
    // does not exist.
    for (const SubReport &level : repo.listActiveOrderedBySort())
        if (level.id == id)
            return level;
    return std::nullopt;
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

} // namespace

std::unique_ptr<LocalSubReportsRepository> subReportsRepositoryFor(const ApiRequest &request)
{
    return std::make_unique<LocalSubReportsRepository>(*ServerRepositoryFactory::callerDatabases(request).main);
}

ApiRouter createSubReportsRouter(ServerContext &context)
{
    ApiRouter router;
    // The handlers keep this pointer, so the context must outlive the router.
    const ServerContext *ctx = &context;
    auto repo = [](const ApiRequest &request) { return subReportsRepositoryFor(request); };

    // 1
    router.get("/sub-reports", RouteGuard::token, [repo](ApiRequest &request) {
        return jsonResponse(report_levels_wire::listAnswer(repo(request)->listActiveOrderedBySort()));
    });

    // 2
    router.post("/sub-reports", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const std::optional<QString> title = subReportTitleFromBody(*body);
        if (!title || title->trimmed().isEmpty())
            throw formatFailure(QStringLiteral("title is required"));
        auto r = repo(request);
        // Tested before the insert, so a title in use is answered as a conflict and no row is
        // written.
        if (r->existsActiveWithTitle(*title))
            throw AppError::conflict(kDuplicateTitle);
        const qint64 id = r->insertActive(*title);
        try {
            // A copy of the request's config, pointed at the new level. The path is worked out
            // from it, which is why the row has to exist first, and the request's own config stays
            // as it was.
            AppRuntimeConfig level = request.api().config;
            level.activeSubReportId = id;
            openUserFormDataDatabase(ensureYearUserFormDataFilePath(ctx->appRoot(), level), false)->close();
        } catch (const std::exception &e) {
            // Without this the list would show a level that has no data file, and its title would
            // count as taken on the next try.
            r->deleteById(id);
            throw AppError::io(QStringLiteral("Не удалось создать файл данных: ") + failureAnswerText(e));
        }
        // insertActive() gives back only the id, so the row is read again to answer with what the
        // store holds.
        const auto stored = findActive(*r, id);
        if (!stored)
            throw AppError::state(QStringLiteral("Подотчёт с id=%1 не найден после вставки").arg(id));
        return jsonResponse(report_levels_wire::recordAnswer(*stored), 201);
    });

    // 3
    router.patch("/sub-reports/<id>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 id = levelIdOf(request);
        const JsonHolder body = readBodyValue(request);
        auto r = repo(request);
        std::optional<QString> title;
        // A body without a title leaves the title alone; a title that is there but empty or only
        // spaces is refused.
        if (subReportBodyHasTitle(*body)) {
            title = subReportTitleFromBody(*body);
            if (!title || title->trimmed().isEmpty())
                throw formatFailure(QStringLiteral("title must be non-empty"));
            if (r->existsActiveWithTitleExcludingId(*title, id))
                throw AppError::conflict(kDuplicateTitle);
        }
        // A missing level is refused in the route's words before the store,
        // which says it in its own, is asked to change it.
        if (!findActive(*r, id))
            throw AppError::notFound(QStringLiteral("Not found"));
        // Nothing has been written up to here, so a refused title or a missing level leaves the
        // store unchanged.
        if (title)
            r->updateActiveTitle(id, *title);
        // One body can carry both a title and a move; the title is stored first. A word other than
        // "up" or "down" moves nothing here.
        if (const std::optional<QString> move = subReportMoveFromBody(*body)) {
            if (*move == QLatin1String("up"))
                r->moveUp(id);
            else if (*move == QLatin1String("down"))
                r->moveDown(id);
        }
        // Read again after the changes, so that the answer carries the new title and place.
        const auto stored = findActive(*r, id);
        if (!stored)
            throw AppError::notFound(QStringLiteral("Not found"));
        return jsonResponse(report_levels_wire::recordAnswer(*stored));
    });

    // 4
    router.del("/sub-reports/<id>", RouteGuard::supervisor, [repo](ApiRequest &request) {
        const qint64 id = levelIdOf(request);
        // The id is not looked up in the active list first, so how an unknown level is treated is
        // left to the store. The handler itself touches no data file.
        repo(request)->markDeleted(id);
        return noContent();
    });

    // The summing of levels into the level of the path, on the caller's
    // storage and year. The server keeps no level's file open for writing
    // outside a request, so the files are summed as they are.
    router.post("/sub-reports/<id>/sum", RouteGuard::supervisor, [repo, ctx](ApiRequest &request) {
        const qint64 id = levelIdOf(request);
        const JsonHolder body = readBodyValue(request);
        const QList<qint64> sources = subReportSumSourcesFromBody(*body);
        auto r = repo(request);
        // The target must be an active level; this is settled before the merge service is called.
        if (!findActive(*r, id))
            throw AppError::notFound(QStringLiteral("Not found"));
        // The last argument runs the job it is given at once, on the calling thread, with no
        // suspension of open data around it.
        SubReportsMergeService::sumIntoTarget(ctx->appRoot(), request.api().config, sources, id,
                                              [](const std::function<void()> &job) { job(); });
        return noContent();
    });

    return router;
}
