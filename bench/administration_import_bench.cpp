// The register import at a region's real size: the OKATO classifier of
// 200,000 rows and the register of 100,000 rows, in pages of 1000, from a
// fake service over HTTPS on 127.0.0.1 (its own thread, rows generated per
// page); 2,000 organisations and 40 districts are the region's. The bare
// download of the same pages runs beside it, so the import's own cost is
// the difference; the peak resident size of the process is reported too.
#include "core/database/sqlite_platform.h"
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/server/administration_frmo_import_service.h"
#include "features/administration/server/nsi_rest_client.h"
#include "support/fake_nsi_service.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr qint64 kOkatoRows = 200000;
constexpr qint64 kFrmoRows = 100000;
constexpr qint64 kRegionOrganisations = 2000;
constexpr int kDistricts = 40;

// Created on first use and never deleted, so both benchmarks talk to the same server until the
// process ends.
FakeNsiService &service()
{
    static FakeNsiService *s = [] {
        auto *fake = new FakeNsiService;
        FakeNsiService::Dictionary okato;
        okato.total = kOkatoRows;
        // The first 40 rows are the region's districts, with codes from 99100000000 to
        // 99490000000. Later rows get 10000000000 + i, also eleven digits, which at most reaches
        // 10000199999 and so never starts with the region's 99.
        okato.rowAt = [](qint64 i) {
            if (i < kDistricts)
                return FakeNsiService::okatoRow("d" + std::to_string(i), "99" + std::to_string(10 + i) + "0000000",
                                                "Район " + std::to_string(i));
            return FakeNsiService::okatoRow(std::to_string(i), std::to_string(10000000000LL + i),
                                            "Населённый пункт " + std::to_string(i), i % 3 ? "2" : "1");
        };
        fake->setDictionary(AdministrationFrmoImportService::kOkatoDictionary.toStdString(), okato);
        FakeNsiService::Dictionary frmo;
        frmo.total = kFrmoRows;
        frmo.rowAt = [](qint64 i) {
            // 100000 / 2000 = 50, so rows 0, 50, 100 and on up to 99950 are the region's: exactly
            // 2000 of them. The import benchmark checks its result against that number.
            const bool ours = i % (kFrmoRows / kRegionOrganisations) == 0;
            // The first four digits repeat those of a district code: row 50 has 50 % 40 = 10 and
            // gets 9920123, beside district d10 with 99200000000. As i moves in steps of 50, i %
            // 40 takes only the values 0, 10, 20 and 30.
            const std::string territory = ours ? "99" + std::to_string(10 + i % kDistricts) + "123" : "77100000000";
            return FakeNsiService::frmoRow(std::to_string(i), "1.2.643.5.1.13.13.12.2." + std::to_string(i),
                                           "Медицинская организация №" + std::to_string(i), ours ? "99" : "77",
                                           territory);
        };
        fake->setDictionary(AdministrationFrmoImportService::kFrmoDictionary.toStdString(), frmo);
        return fake;
    }();
    return *s;
}

NsiRestClient client()
{
    NsiRestClientOptions o;
    o.baseUrl = service().baseUrl();
    o.caBundleFile = service().caFile();
    return NsiRestClient(QString::fromLatin1(FakeNsiService::kUserKey), o);
}

// On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is a high-water mark for the
// whole process and never falls, so the benchmark that runs second also reports any higher peak
// left by the first.
double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The pages alone: transport, decoding and parsing, nothing kept.
void BM_DownloadOnly(benchmark::State &state)
{
    NsiRestClient nsi = client();
    for (auto _ : state) {
        qint64 rows = 0;
        for (const QString &id :
             {AdministrationFrmoImportService::kOkatoDictionary, AdministrationFrmoImportService::kFrmoDictionary})
            nsi.forEachPage(id, 1000, [&rows](QList<NsiDictionaryRow> &&page) { rows += page.size(); });
        benchmark::DoNotOptimize(rows);
    }
    state.counters["peakRssMb"] = peakResidentMb();
}

void BM_ImportForRegion(benchmark::State &state)
{
    // SQLite is prepared before the fixture opens its databases, and all of this set-up stays
    // outside the timed loop.
    initSqliteForPlatform();
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.path());
    LocalAdministrationRepository repository(year.databases().main);
    NsiRestClient nsi = client();
    const AdministrationFrmoImportService import(repository, nsi);
    const NsiRfSubject region{QStringLiteral("1"), QStringLiteral("Тестовая область"), QStringLiteral("99"),
                              QStringLiteral("99000"), QStringLiteral("99")};
    // Both iterations import into the same repository, so the second does not start from an empty
    // one.
    for (auto _ : state) {
        const AdministrationFrmoImportResult result = import.importForRegion(region);
        // Organisations with and without a district are added together, so the check holds however
        // they were placed; a lost or doubled one fails the run.
        if (result.organizationCount + result.unassignedOrganizationCount != kRegionOrganisations)
            state.SkipWithError("wrong number of organisations imported");
    }
    state.counters["peakRssMb"] = peakResidentMb();
}

} // namespace

BENCHMARK(BM_DownloadOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
// The count is fixed at two because a single pass over 300,000 rows is long enough to time.
BENCHMARK(BM_ImportForRegion)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
