/*
 * Checks the rules that turn register data into a draft tree of a region, its districts and their
 * organisations. The first tests take the steps one by one: bringing codes to one length, telling
 * districts from other entries, matching a territory to a district and choosing organisations. The
 * last one runs build on a small region and checks the order of the nodes, their parents and the
 * counts. Nodes name their parent by its position in the list, so the order is part of the result.
 */
#include "features/administration/domain/frmo_draft_tree.h"

#include "support/gtest_qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The type defaults to "1", the one a district must have, so tests name it only when it matters.
NsiOkatoNode okato(const QString &code, const QString &name, const QString &type = QStringLiteral("1"))
{
    return {QStringLiteral("id-") + code, code, name, type};
}

// By default an organisation that region "99" keeps: type "1", no delete date and a name, which is
// "МО " and the id when none is given.
NsiFrmoOrganization organisation(const QString &id, const QString &territory, const QString &name = {})
{
    NsiFrmoOrganization o;
    o.id = id;
    o.oid = QStringLiteral("oid-") + id;
    o.nameShort = name.isEmpty() ? QStringLiteral("МО ") + id : name;
    o.regionId = QStringLiteral("99");
    o.territoryCode = territory;
    o.organizationType = QStringLiteral("1");
    return o;
}

} // namespace

// Only the digits count; they are filled with zeros on the right or cut to 11. "99 2-01" becomes
// 99201 and gets six zeros, and the 15 digits of the fourth code lose their last four. Without
// digits the result stays empty and is not filled up.
TEST(FrmoDraftTree, NormalizesTerritoryCodes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"нет цифр", ""},
        {"99 2-01", "99201000000"},
        {"992010000001234", "99201000000"},
        {"99201000000", "99201000000"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FrmoDraftTree::normalizeOkatoCode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// A district has type 1, an 11-character code that starts with the region's and ends in seven
// zeros, and a name that is neither blank nor a group heading. So 99201000000 fails, since its
// last seven characters are 1000000. The heading names fail although their code fits and some even
// contain the word for district.
TEST(FrmoDraftTree, TellsTheDistrictsOfARegion)
{
    const struct {
        const char *code;
        const char *name;
        const char *type;
        bool district;
    } cases[] = {
        {"99200000000", "Алексеевский район", "1", true},
        {"99200000000", "  Алексеевский район  ", "1", true},
        {"99000000000", "Тестовая область", "1", false},   // the region itself
        {"99200000000", "Алексеевский район", "2", false}, // not of type 1
        {"9920000000", "Короткий код", "1", false},        // 10 characters
        {"99201000000", "Не кончается семью нулями", "1", false},
        {"98200000000", "Район чужого региона", "1", false},
        {"99200000000", "   ", "1", false},
        {"99200000000", "Районы/", "1", false},
        {"99200000000", "Сельсоветы Алексеевского района", "1", false},
        {"99200000000", "Поселки городского типа района", "1", false},
        {"99200000000", "Города районного подчинения района", "1", false},
    };
    for (const auto &c : cases) {
        const NsiOkatoNode node =
            okato(QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.type));
        EXPECT_EQ(FrmoDraftTree::isDistrictOf(node, QStringLiteral("99")), c.district) << c.code << " " << c.name;
    }
    // An empty region code has no districts, although any code starts with an empty text.
    EXPECT_FALSE(FrmoDraftTree::isDistrictOf(okato(QStringLiteral("99200000000"), QStringLiteral("Район")), QString()));

    // The first entry of a code counts; the districts come in name order.
    const QList<NsiOkatoNode> districts =
        FrmoDraftTree::selectOkatoDistricts({okato(QStringLiteral("99300000000"), QStringLiteral("Вязовский")),
                                             okato(QStringLiteral("99200000000"), QStringLiteral("Борисовский")),
                                             okato(QStringLiteral("99300000000"), QStringLiteral("Двойник"))},
                                            QStringLiteral("99"));
    // Three entries but two codes: "Двойник" repeats 99300000000 and is dropped. "Борисовский"
    // comes first by name, although it was given second.
    ASSERT_EQ(districts.size(), 2);
    EXPECT_EQ(districts[0].sName, QStringLiteral("Борисовский"));
    EXPECT_EQ(districts[1].sName, QStringLiteral("Вязовский"));
}

// District codes are compared without their trailing zeros. The shorter one stands first in the
// list, so taking the first match would give the wrong district. A code of zeros alone would be
// stripped to an empty prefix, which every territory starts with, so it must be left out.
TEST(FrmoDraftTree, TheLongestDistrictPrefixWins)
{
    // Stripped codes "992" and "9921": both start "99215…".
    const QList<NsiOkatoNode> districts = {okato(QStringLiteral("99200000000"), QStringLiteral("А")),
                                           okato(QStringLiteral("99210000000"), QStringLiteral("Б"))};
    // 99215000000 starts with both 992 and 9921; the longer wins, and the answer is the district's
    // full code, not the stripped one.
    EXPECT_EQ(FrmoDraftTree::matchDistrictCode(QStringLiteral("99215000000"), districts),
              QStringLiteral("99210000000"));
    // Normalised to 99235000000 first, which starts with 992 but not with 9921.
    EXPECT_EQ(FrmoDraftTree::matchDistrictCode(QStringLiteral("99-23 5"), districts), QStringLiteral("99200000000"));
    EXPECT_EQ(FrmoDraftTree::matchDistrictCode(QStringLiteral("98100000000"), districts), std::nullopt);
    EXPECT_EQ(FrmoDraftTree::matchDistrictCode(QStringLiteral(""), districts), std::nullopt);
    // A district whose code is all zeros matches nothing.
    EXPECT_EQ(FrmoDraftTree::matchDistrictCode(QStringLiteral("99215000000"),
                                               {okato(QStringLiteral("00000000000"), QStringLiteral("Ноль"))}),
              std::nullopt);
}

TEST(FrmoDraftTree, KeepsLiveLegalEntitiesOfTheRegion)
{
    NsiFrmoOrganization base = organisation(QStringLiteral("1"), QStringLiteral("99200000000"));
    EXPECT_TRUE(FrmoDraftTree::keepsOrganisation(base, QStringLiteral("99")));
    // Each check starts from a fresh copy of the accepted base, so only the field changed here can
    // decide the outcome.
    NsiFrmoOrganization o = base;
    o.deleteDate = QStringLiteral("   ");
    // A delete date of spaces alone counts as none.
    EXPECT_TRUE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
    o.deleteDate = QStringLiteral("2020-01-01");
    EXPECT_FALSE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
    o = base;
    o.organizationType = QStringLiteral("2");
    EXPECT_FALSE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
    o = base;
    // Regions are compared as text: "099" is not "99", although the numbers are equal.
    o.regionId = QStringLiteral("099");
    EXPECT_FALSE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
    o = base;
    o.nameShort = QStringLiteral("  ");
    o.nameFull = QStringLiteral(" Полное имя ");
    EXPECT_TRUE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
    // The short name is blank, so the trimmed full name takes its place.
    EXPECT_EQ(o.displayName(), QStringLiteral("Полное имя"));
    // Now both names are blank, and an organisation without any name is not kept.
    o.nameFull.clear();
    EXPECT_FALSE(FrmoDraftTree::keepsOrganisation(o, QStringLiteral("99")));
}

// The region comes first, then the districts in the order given, then the organisations district
// by district, and at the end those without a district.
TEST(FrmoDraftTree, BuildsRegionDistrictsAndOrganisationsInOrder)
{
    const NsiRfSubject subject{QStringLiteral("1"), QStringLiteral("Тестовая область"), QStringLiteral("99"),
                               QStringLiteral("99000"), QStringLiteral("99")};
    const QList<NsiOkatoNode> districts = {okato(QStringLiteral("99200000000"), QStringLiteral("Алексеевский район ")),
                                           okato(QStringLiteral("99300000000"), QStringLiteral("Без организаций")),
                                           okato(QStringLiteral("99400000000"), QStringLiteral("Вязовский район"))};
    // Without an oid the organisation's own id is used instead: its node below has "4", while the
    // others have "oid-1" to "oid-3".
    NsiFrmoOrganization noOid = organisation(QStringLiteral("4"), QStringLiteral("99400000000"));
    noOid.oid.clear();
    const FrmoDraftTree tree = FrmoDraftTree::build(
        subject, districts,
        {organisation(QStringLiteral("1"), QStringLiteral("99400000000")), organisation(QStringLiteral("2"), QString()),
         organisation(QStringLiteral("3"), QStringLiteral("99200000000")), noOid});
    // Each node becomes one line of title, type, id and parent position, so a failure shows the
    // whole tree at once.
    QStringList shape;
    for (const AdministrationImportNode &n : tree.nodes)
        shape << QStringLiteral("%1|%2|%3|%4")
                     .arg(n.title)
                     .arg(n.medicalType)
                     .arg(n.orvanta1Id)
                     .arg(n.parentIndex ? QString::number(*n.parentIndex) : QStringLiteral("-"));
    // The district without organisations gets no node, so "Вязовский район" moves up to position
    // 2, and organisations 1 and 4 point there. Organisation 2 has no territory and hangs under
    // the region at 0. A district's title is taken as it stands, with its trailing space.
    EXPECT_EQ(shape, (QStringList{
                         QStringLiteral("Тестовая область|0||-"),
                         QStringLiteral("Алексеевский район |259|99200000000|0"),
                         QStringLiteral("Вязовский район|259|99400000000|0"),
                         QStringLiteral("МО 3|15|oid-3|1"),
                         QStringLiteral("МО 1|15|oid-1|2"),
                         QStringLiteral("МО 4|15|4|2"),
                         QStringLiteral("МО 2|15|oid-2|0"),
                     }));
    EXPECT_EQ(tree.nodes[1].okatoCode, QStringLiteral("99200000000"));
    EXPECT_EQ(tree.districtCount, 2);
    // Organisations 1, 3 and 4, which found a district; the one without is counted only as
    // unassigned.
    EXPECT_EQ(tree.organizationCount, 3);
    EXPECT_EQ(tree.unassignedOrganizationCount, 1);

    // Without an OKATO code nothing is a district: all under the region.
    const FrmoDraftTree flat =
        FrmoDraftTree::build(subject, {}, {organisation(QStringLiteral("1"), QStringLiteral("99400000000"))});
    // The region and its one organisation, which has a territory code but no district to match it.
    EXPECT_EQ(flat.nodes.size(), 2);
    EXPECT_EQ(flat.unassignedOrganizationCount, 1);
    // Without organisations every district falls away, and only the region is left.
    EXPECT_EQ(FrmoDraftTree::build(subject, districts, {}).nodes.size(), 1);
}
