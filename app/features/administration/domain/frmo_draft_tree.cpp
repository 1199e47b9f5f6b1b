/*
 * Turns register and classifier entries into the flat batch of nodes that an import stores.
 * Districts are filtered and sorted first, organisations are filtered by keepsOrganisation, and
 * build then assigns each organisation to a district by the longest matching code. Parents are
 * given as positions in the batch and precede their children, an order the local store's
 * insertImportedTree insists on. Nothing here touches a database or the network.
 */
#include "features/administration/domain/frmo_draft_tree.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// "46230000000" becomes "4623"; a code made only of zeros becomes empty.
QString withoutTrailingZeros(const QString &code)
{
    qsizetype end = code.size();
    while (end > 0 && code.at(end - 1) == QLatin1Char('0'))
        --end;
    return code.left(end);
}

// parentIndex is a position in the batch, not a database id. The register's own id serves as
// external id only when the oid is empty.
AdministrationImportNode organisationNode(const NsiFrmoOrganization &organisation, qint64 parentIndex)
{
    AdministrationImportNode node;
    node.title = organisation.displayName();
    node.medicalType = FrmoDraftTree::kOrganisationType;
    node.orvanta1Id = organisation.oid.isEmpty() ? organisation.id : organisation.oid;
    node.parentIndex = parentIndex;
    return node;
}

} // namespace

// For region "46", "46230000000" passes, "46230551000" fails because its last seven characters are
// not all zeros, and "46000000000" is the region itself. That last comparison can only match an
// 11-character code when the region code has two characters.
bool FrmoDraftTree::isDistrictOf(const NsiOkatoNode &node, const QString &regionCode)
{
    if (regionCode.isEmpty() || node.nType != QLatin1String("1"))
        return false;
    const QString &code = node.sCode;
    if (code.size() != 11 || !code.startsWith(regionCode))
        return false;
    if (QStringView(code).mid(4, 7) != QLatin1String("0000000"))
        return false;
    if (code == regionCode + QLatin1String("000000000"))
        return false;
    // Entries with these endings and phrases are left out by name; the checks are case-sensitive.
    // The trimmed name is used for the test only, the node keeps its text as it came.
    const QString name = node.sName.trimmed();
    return !name.isEmpty() && !name.endsWith(QLatin1Char('/')) && !name.contains(QStringLiteral("Сельсоветы"))
           && !name.contains(QStringLiteral("Поселки городского типа"))
           && !name.startsWith(QStringLiteral("Города районного подчинения"));
}

QList<NsiOkatoNode> FrmoDraftTree::selectOkatoDistricts(const QList<NsiOkatoNode> &nodes, const QString &regionCode)
{
    QList<NsiOkatoNode> districts;
    QSet<QString> seen;
    for (const NsiOkatoNode &node : nodes) {
        if (!isDistrictOf(node, regionCode) || seen.contains(node.sCode))
            continue;
        seen.insert(node.sCode);
        districts.append(node);
    }
    sortDistrictsByName(districts);
    return districts;
}

// The sort is stable, so districts of equal name keep their incoming order, which makes the order
// of the built batch repeatable.
void FrmoDraftTree::sortDistrictsByName(QList<NsiOkatoNode> &districts)
{
    std::stable_sort(districts.begin(), districts.end(),
                     [](const NsiOkatoNode &a, const NsiOkatoNode &b) { return a.sName < b.sName; });
}

// "46 230 551" becomes "46230551" and is padded to "46230551000"; digits beyond the eleventh are
// dropped.
QString FrmoDraftTree::normalizeOkatoCode(const QString &code)
{
    QString digits;
    digits.reserve(11);
    for (const QChar c : code) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return digits;
    if (digits.size() < 11)
        return digits.leftJustified(11, QLatin1Char('0'));
    return digits.left(11);
}

// With districts "46200000000" and "46230000000", the territory code "46230551000" starts with
// both "462" and "4623", and the longer one wins. The result is the full district code, the key
// that build groups by.
std::optional<QString> FrmoDraftTree::matchDistrictCode(const QString &territoryCode,
                                                        const QList<NsiOkatoNode> &districtsByName)
{
    const QString normalized = normalizeOkatoCode(territoryCode);
    if (normalized.isEmpty())
        return std::nullopt;
    std::optional<QString> best;
    qsizetype bestLength = 0;
    for (const NsiOkatoNode &district : districtsByName) {
        const QString stripped = withoutTrailingZeros(district.sCode);
        // An empty start would match every code, so it is skipped. Skipping equal lengths as well
        // keeps the earlier district on a tie.
        if (stripped.isEmpty() || stripped.size() <= bestLength)
            continue;
        if (normalized.startsWith(stripped)) {
            best = district.sCode;
            bestLength = stripped.size();
        }
    }
    return best;
}

// regionId and codeFns are compared as exact text, so "1" and "01" differ. A blank deletion date
// counts as not deleted.
bool FrmoDraftTree::keepsOrganisation(const NsiFrmoOrganization &organisation, const QString &codeFns)
{
    return organisation.regionId == codeFns && organisation.isPublicLegalEntity()
           && (!organisation.deleteDate || organisation.deleteDate->trimmed().isEmpty())
           && !organisation.displayName().isEmpty();
}

// Expects organisations already passed through keepsOrganisation and districts in name order. If
// district A receives a1 and a2, district B none, and u matches no district, the nodes are region
// 0, A 1, a1 2, a2 3 and u 4, with counts 1, 2 and 1.
FrmoDraftTree FrmoDraftTree::build(const NsiRfSubject &subject, const QList<NsiOkatoNode> &districtsByName,
                                   const QList<NsiFrmoOrganization> &keptOrganisations)
{
    FrmoDraftTree tree;
    AdministrationImportNode region;
    region.title = subject.subjectName;
    tree.nodes.append(region);

    // The maps hold pointers into keptOrganisations, valid because that list stays unchanged for
    // the whole call.
    QHash<QString, QList<const NsiFrmoOrganization *>> byDistrict;
    QList<const NsiFrmoOrganization *> unassigned;
    for (const NsiFrmoOrganization &organisation : keptOrganisations) {
        if (const auto code = matchDistrictCode(organisation.territoryCode, districtsByName))
            byDistrict[*code].append(&organisation);
        else
            unassigned.append(&organisation);
    }

    // Districts in name order, only those that received organisations; a
    // code seen twice (the caller's list should hold each once) counts once.
    QList<std::pair<const NsiOkatoNode *, qint64>> placed;
    QSet<QString> created;
    for (const NsiOkatoNode &district : districtsByName) {
        if (!byDistrict.contains(district.sCode) || created.contains(district.sCode))
            continue;
        created.insert(district.sCode);
        AdministrationImportNode node;
        node.title = district.sName;
        node.medicalType = kDistrictType;
        node.orvanta1Id = district.sCode;
        node.okatoCode = district.sCode;
        node.parentIndex = 0;
        // The size is read before the append, so it is the position this district is about to take
        // and the parentIndex of its organisations.
        placed.append({&district, tree.nodes.size()});
        tree.nodes.append(node);
    }
    tree.districtCount = placed.size();

    for (const auto &[district, index] : placed) {
        for (const NsiFrmoOrganization *organisation : byDistrict.value(district->sCode)) {
            tree.nodes.append(organisationNode(*organisation, index));
            ++tree.organizationCount;
        }
    }
    for (const NsiFrmoOrganization *organisation : unassigned) {
        tree.nodes.append(organisationNode(*organisation, 0));
        ++tree.unassignedOrganizationCount;
    }
    return tree;
}
