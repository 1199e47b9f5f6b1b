// The reading of a PATCH /session body (declared with the patch record in
// session_patch.h).
#include "server/session/session_patch.h"
#include "shared/data/json.h"

#include "server/http/json_http.h"
#include "shared/services/storage/database_storage_paths.h"

#include <cmath>
#include <limits>

namespace {

// A JSON number cut to an integer; none when it does not fit.
std::optional<qint64> numberToInt(const Json &v)
{
    // An unsigned value above the qint64 maximum, such as 9223372036854775808, would turn negative
    // in the cast, so it is refused first.
    if (v.is_number_integer())
        return v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : std::optional<qint64>(v.get<qint64>());
    const double d = v.get<double>();
    // The bound lies a little below 2^63 (about 9.22e18), so the cast that follows cannot
    // overflow; infinities and NaN are refused as well.
    if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
        return std::nullopt;
    // Cuts towards zero: 2024.9 gives 2024 and -1.5 gives -1.
    return qint64(std::trunc(d));
}

} // namespace

// An absent key leaves its field empty and its clear flag false, which applySessionPatch reads as
// keeping the value. The first bad key throws, so no partly filled record reaches the caller.
SessionPatchFields parseSessionPatchJson(const Json &body, const QString &appRoot)
{
    SessionPatchFields f;
    if (const auto it = body.find("year"); it != body.end()) {
        if (!it->is_number())
            throw formatFailure(QStringLiteral("year must be integer"));
        const auto v = numberToInt(*it);
        // A number far out of the storage's years is as wrong as 2201.
        if (!v || *v < kMinStorageYear || *v > kMaxStorageYear)
            throw formatFailure(
                QStringLiteral("year: ожидается год от %1 до %2").arg(kMinStorageYear).arg(kMaxStorageYear));
        // The range check above has already passed, so narrowing to int loses nothing.
        f.year = int(*v);
    }
    if (const auto it = body.find("activeDatabasePath"); it != body.end()) {
        if (it->is_null()) {
            // Null clears the storage, while a blank string is refused below rather than taken as
            // a clear.
            f.clearActiveDatabasePath = true;
        } else if (it->is_string() && !it->get<QString>().trimmed().isEmpty()) {
            f.activeDatabasePath = normalizeDatabaseStorageRoot(it->get<QString>().trimmed(), appRoot);
        } else {
            throw formatFailure(QStringLiteral("activeDatabasePath must be string or null"));
        }
    }
    if (const auto it = body.find("activeSubReportId"); it != body.end()) {
        if (it->is_null()) {
            f.clearActiveSubReportId = true;
        } else {
            // Numbers are tested first because numberToInt expects one; strings such as "5" are
            // refused.
            const auto v = it->is_number() ? numberToInt(*it) : std::nullopt;
            if (!v)
                throw formatFailure(QStringLiteral("activeSubReportId must be integer or null"));
            f.activeSubReportId = *v;
        }
    }
    return f;
}
