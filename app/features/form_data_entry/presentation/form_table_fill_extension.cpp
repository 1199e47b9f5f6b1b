/*
 * Keeps one process-wide table from a kind of table to the extension a feature added for it, and
 * supplies the answers for kinds that have none. The base class answers with empty functions and a
 * null menu, so a feature overrides just the parts it has, and whoever asks must test the function
 * before running it. For menus that test is made here: the lookup falls back to a part that is not
 * offered and ignores its keys.
 */
#include "features/form_data_entry/presentation/form_table_fill_extension.h"

#include <QHash>

namespace {

// The menu of a kind no feature added: never offered.
class AbsentMenuPart final : public FormTableFillMenuPart {
public:
    using FormTableFillMenuPart::FormTableFillMenuPart;
    bool isOffered() const override { return false; }
    bool hasDataCellSelection() const override { return false; }
    OrvantaMenuEntry menu() override { return {}; }
    void openByMenuIndex(int) override {}
};

QHash<int, std::shared_ptr<const FormTableFillExtension>> &registry()
{
    // Built on first use, so adding an extension does not depend on the order in which static
    // objects are set up.
    static QHash<int, std::shared_ptr<const FormTableFillExtension>> extensions;
    return extensions;
}

} // namespace

std::function<CellValueMap()> FormTableFillExtension::recalculation(const AppContext &,
                                                                    const FormTableFillSummaryTable &, bool) const
{
    return {};
}

std::function<std::optional<FormTableSummaryBreakdownTable>()>
FormTableFillExtension::breakdown(const AppContext &, const FormTableFillSummaryTable &, qint64, qint64,
                                  FormTableSummaryBreakdownKind) const
{
    return {};
}

std::function<QMap<QString, int>()> FormTableFillExtension::formulaMasks(const AppContext &, qint64, int, int) const
{
    return {};
}

FormTableFillMenuPart *FormTableFillExtension::menuPart(const std::shared_ptr<const AppContext> &,
                                                        FormTableFillMenuPart::Inputs, QObject *) const
{
    return nullptr;
}

namespace form_table_fill_extensions {

void add(FormTableFillKind kind, std::shared_ptr<const FormTableFillExtension> extension)
{
    registry().insert(int(kind), std::move(extension));
}

std::shared_ptr<const FormTableFillExtension> of(FormTableFillKind kind)
{
    // A kind that is not in the table gives a default-built pointer, that is null.
    return registry().value(int(kind));
}

FormTableFillMenuPart *menuPart(FormTableFillKind kind, const std::shared_ptr<const AppContext> &context,
                                FormTableFillMenuPart::Inputs inputs, QObject *parent)
{
    if (const auto extension = of(kind))
        if (FormTableFillMenuPart *part = extension->menuPart(context, std::move(inputs), parent))
            return part;
    // Owned by parent, as a QObject child.
    return new AbsentMenuPart(parent);
}

} // namespace form_table_fill_extensions
