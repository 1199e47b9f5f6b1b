/*
 * Shows the methodology tree beside a small form for renaming the selected record, with menus to
 * add, delete, export and import. User actions go to the view model, and its stateChanged signal
 * leads back to render, which refills the tree, the menu and the form from the one ready state.
 * Record pointers point into that state, so anything that waits for a dialog or a reply works on a
 * copied id or record. Replies that may come late hold the screen through a QPointer and stop when
 * it is gone.
 */
#include "features/indicators/presentation/methodology_tree_screen.h"

#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "shared/app/app_context.h"
#include "shared/app/route_names.h"
#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"
#include "shared/presentation/dialogs/orvanta_name_prompt_dialog.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/logging/app_logger.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("Indicators");
const QString kNewRecord = QStringLiteral("Новая запись");
const QString kNeedSelection = QStringLiteral("Сначала выберите методику в дереве");

// Converts the tree recursively, children in their given order. The key is the id in decimal, and
// the handlers in render turn it back into a number: 42 becomes "42" and then 42 again. The
// selected key must be written the same way to match.
QList<OrvantaTreeNodeData> methodologyIndicatorNodesToOrvanta(const QList<IndicatorMethodologyTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    for (const IndicatorMethodologyTreeNode &node : nodes) {
        OrvantaTreeNodeData data;
        data.key = QString::number(node.record.id);
        data.title = node.record.title;
        data.value = QVariant::fromValue(node.record.id);
        data.children = methodologyIndicatorNodesToOrvanta(node.children);
        out.append(std::move(data));
    }
    return out;
}

} // namespace

// The router closure copies the context while the base class is being initialised, which happens
// before the members; the later move into _context therefore leaves the closure's copy intact. The
// router is looked up on call, and a null context gives a null router.
MethodologyTreeScreen::MethodologyTreeScreen(std::shared_ptr<const AppContext> context,
                                             MethodologyTreeViewModel *viewModel, IndicatorsScreenServices services,
                                             QWidget *parent)
    : OrvantaMasterDetailScreen(QStringLiteral("Методика расчёта показателей"),
                                [context] { return context ? context->router() : nullptr; }, parent),
      _context(std::move(context)), _viewModel(viewModel), _services(std::move(services)), _menu(new OrvantaMenuBarRow), _delete(new OrvantaMenuDeleteAction), _tree(new OrvantaTreeView),
      _form(new QStackedWidget), _name(new QPlainTextEdit), _save(new QPushButton(QStringLiteral("Сохранить"))),
      _saving(new QProgressBar), _formulas(new QPushButton(QStringLiteral("Таблица формул…")))
{
    // The screen becomes the parent, so the view model lives no longer than the screen and the
    // caller need not delete it.
    _viewModel->setParent(this);
    // Refreshing passes on the current selection so that it can survive the reload; outside the
    // ready state there is none to pass.
    onRefresh([this] {
        const MethodologyTreeReady *r = _viewModel->ready();
        _viewModel->load(r ? r->selectedId : std::nullopt, true);
    });

    auto *treePanel = new QWidget;
    auto *tl = new QVBoxLayout(treePanel);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(_menu);
    tl->addWidget(_tree, 1);
    _delete->setOnDelete([this] {
        if (const IndicatorMethodologyRecord *r = selectedRecord()) {
            // The id is copied before asking, because the state that r points into may be replaced
            // while the confirmation is open.
            const qint64 id = r->id;
            OrvantaDeleteConfirmationDialog::ask(this, [this, id] { _viewModel->deleteNode(id); });
        }
    });

    auto *formPanel = new QWidget;
    auto *fl = new QVBoxLayout(formPanel);
    auto *heading = new QLabel(QStringLiteral("Методика показателей"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    fl->addWidget(heading);
    auto *hint = new QLabel(QStringLiteral("Выберите узел в дереве слева."));
    // Page order matters: renderForm switches by index, 0 for this hint and 1 for the edit page
    // added below.
    _form->addWidget(hint);
    auto *editPage = new QWidget;
    auto *el = new QVBoxLayout(editPage);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(new QLabel(QStringLiteral("Наименование")));
    _name->setObjectName(QStringLiteral("methodologyName"));
    // Room for two lines of text plus 14 pixels: with a line spacing of 16 the field is 46 high.
    _name->setFixedHeight(_name->fontMetrics().lineSpacing() * 2 + 14);
    el->addWidget(_name);
    auto *buttons = new QHBoxLayout;
    // An equal minimum and maximum of 0 makes Qt draw a busy indicator without a percentage, as
    // the length of a save is unknown.
    _saving->setRange(0, 0);
    _saving->setTextVisible(false);
    _saving->setFixedSize(60, 6);
    _saving->hide();
    buttons->addWidget(_save);
    buttons->addWidget(_saving);
    buttons->addWidget(_formulas);
    buttons->addStretch(1);
    el->addLayout(buttons);
    el->addStretch(1);
    _form->addWidget(editPage);
    fl->addWidget(_form);
    fl->addStretch(1);
    connect(_save, &QPushButton::clicked, this, &MethodologyTreeScreen::saveName);
    connect(_formulas, &QPushButton::clicked, this, [this] {
        if (const IndicatorMethodologyRecord *r = selectedRecord())
            openEditor(r->id);
    });

    setPanes(treePanel, formPanel);

    connect(_viewModel, &MethodologyTreeViewModel::stateChanged, this, &MethodologyTreeScreen::render);
    // The context may be null, so logging is conditional, but the user gets the notice either way.
    connect(_viewModel, &MethodologyTreeViewModel::operationFailed, this, [this](const QString &message) {
        if (_context)
            _context->logger().error(QStringLiteral("Ошибка изменения дерева методик: ") + message, kTag);
        notice(message);
    });
    // The signal reports later changes only, so the state that the view model already holds is
    // drawn once by hand.
    render();
}

void MethodologyTreeScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

// Gives null when the state is not ready, when nothing is selected, or when the selected id is not
// in the tree. The pointer leads into the view model's state: use it at once and copy what must
// outlast a state change.
const IndicatorMethodologyRecord *MethodologyTreeScreen::selectedRecord() const
{
    const MethodologyTreeReady *r = _viewModel->ready();
    if (!r || !r->selectedId)
        return nullptr;
    const IndicatorMethodologyTreeNode *node = findMethodologyNode(r->roots, *r->selectedId);
    return node ? &node->record : nullptr;
}

// Rebuilds the whole view from the state. In a state other than ready it returns early, leaving
// the tree, menu and form contents as they were.
void MethodologyTreeScreen::render()
{
    const auto *ready = readyOrShowOthers<MethodologyTreeReady, MethodologyTreeError>(_viewModel->state());
    if (!ready)
        return;
    OrvantaTreeViewConfig config;
    config.nodes = methodologyIndicatorNodesToOrvanta(ready->roots);
    if (ready->selectedId)
        config.selectedKey = QString::number(*ready->selectedId);
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.emptyMessage =
        QStringLiteral("Список пуст. Меню «Добавить» — «На том же уровне»: новая корневая методика.");
    config.onSelected = [this](const OrvantaTreeNodeData &node) { _viewModel->select(node.key.toLongLong()); };
    // Nodes with children and leaves have separate double-tap hooks; both get the same handler, so
    // the editor opens at any level.
    const auto open = [this](const OrvantaTreeNodeData &node) { openEditor(node.key.toLongLong()); };
    config.onNodeDoubleTap = open;
    config.onLeafDoubleTap = open;
    config.onNodeSecondaryTap = [this](const OrvantaTreeNodeData &node, const QPoint &pos) {
        openNodeMenu(node.key.toLongLong(), pos);
    };
    _tree->setConfig(std::move(config));
    rebuildMenu();
    renderForm();
    showReady();
}

// _formFor remembers whose title was put in the field. With 5 selected and text typed, another
// render for 5 keeps the text, while a switch to 7 replaces it. Losing the selection clears the
// mark, so choosing 5 again brings back the stored title.
void MethodologyTreeScreen::renderForm()
{
    const IndicatorMethodologyRecord *record = selectedRecord();
    if (!record) {
        _formFor.reset();
        _form->setCurrentIndex(0);
        return;
    }
    // The typed text stays while the same node stays selected.
    if (_formFor != record->id)
        _name->setPlainText(record->title);
    _formFor = record->id;
    _form->setCurrentIndex(1);
}

// Runs on each ready render because the enabled flags are fixed when the entries are made. The
// actions themselves look up the selected record again when clicked.
void MethodologyTreeScreen::rebuildMenu()
{
    const bool selected = selectedRecord() != nullptr;
    // Takes the entry by value and returns the changed copy; the tooltip tells why it is disabled
    // and is set only in that case.
    auto need = [selected](OrvantaMenuEntry e) {
        e.enabled = selected;
        if (!selected)
            e.tooltip = kNeedSelection;
        return e;
    };
    OrvantaMenuEntry file = OrvantaMenuEntry::submenu(
        QStringLiteral("Файл"), QStringLiteral("methodology_file"),
        {need(OrvantaMenuEntry::item(QStringLiteral("Выгрузить"), QStringLiteral("methodology_export"),
                                     [this] { exportSelected(); })),
         need(OrvantaMenuEntry::item(QStringLiteral("Загрузить"), QStringLiteral("methodology_import"),
                                     [this] { importIntoSelected(); }))});
    OrvantaMenuEntry add = orvantaTreeAddMenu(
        QStringLiteral("methodology"), selected,
        [this] {
            // With a selection this adds a sibling, without one a root, which is how the first
            // record gets into an empty tree. The record is copied since the name arrives after
            // this handler may have returned.
            if (const IndicatorMethodologyRecord *r = selectedRecord()) {
                const IndicatorMethodologyRecord record = *r;
                OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая запись на том же уровне"), kNewRecord,
                                             [this, record](const QString &t) { _viewModel->addSibling(record, t); });
                return;
            }
            OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая корневая запись"), kNewRecord,
                                         [this](const QString &t) { _viewModel->addRoot(t); });
        },
        [this] {
            // A child needs a parent, so without a selection nothing happens here, unlike the
            // action above that falls back to a root.
            if (const IndicatorMethodologyRecord *r = selectedRecord()) {
                const IndicatorMethodologyRecord record = *r;
                OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая подчиненная запись"), kNewRecord,
                                             [this, record](const QString &t) { _viewModel->addChild(record, t); });
            }
        });
    _menu->setContent({}, {file, add}, {_delete});
    // After the strip has taken it in, so its look follows the selection.
    _delete->setEnabledState(selected);
}

// Works on the node given by id, whatever the selection is. Returns null if the node is not found;
// otherwise the menu, which deletes itself on closing, so callers must not keep the pointer beyond
// that.
QMenu *MethodologyTreeScreen::openNodeMenu(qint64 id, const QPoint &globalPos)
{
    const MethodologyTreeReady *r = _viewModel->ready();
    const IndicatorMethodologyTreeNode *node = r ? findMethodologyNode(r->roots, id) : nullptr;
    if (!node)
        return nullptr;
    // Copied because the actions fire after this method has returned, when the node may already
    // have been replaced.
    const IndicatorMethodologyRecord record = node->record;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Удалить"), this, [this, id] {
        OrvantaDeleteConfirmationDialog::ask(this, [this, id] { _viewModel->deleteNode(id); });
    });
    menu->addAction(QStringLiteral("Добавить на этом уровне"), this, [this, record] {
        OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая запись на том же уровне"), kNewRecord,
                                     [this, record](const QString &t) { _viewModel->addSibling(record, t); });
    });
    menu->addAction(QStringLiteral("Добавить внутрь (подуровень)"), this, [this, record] {
        OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая подчиненная запись"), kNewRecord,
                                     [this, record](const QString &t) { _viewModel->addChild(record, t); });
    });
    // Unlike exec, popup does not wait for a choice, which is why the menu can be returned while
    // open.
    menu->popup(globalPos);
    return menu;
}

// Saves the trimmed title of the selected record. A blank title is refused before the busy state
// begins, so the button stays visible for another try.
void MethodologyTreeScreen::saveName()
{
    const IndicatorMethodologyRecord *record = selectedRecord();
    if (!record || _savingNow)
        return;
    const QString title = _name->toPlainText().trimmed();
    if (title.isEmpty()) {
        notice(QStringLiteral("Укажите наименование"));
        return;
    }
    // Set before the call so that a second request returns early until the reply comes; the button
    // gives way to the busy bar for the same time.
    _savingNow = true;
    _save->hide();
    _saving->show();
    QPointer<MethodologyTreeScreen> self(this);
    _viewModel->saveTitle(record->id, title, [self](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            if (self->_context)
                self->_context->logger().error(QStringLiteral("Ошибка сохранения методики: ") + *error, kTag);
            self->notice(QStringLiteral("Ошибка сохранения: ") + *error);
        }
        // Reached after success and failure alike; returning early on an error would leave the
        // button hidden and block further saves.
        self->_savingNow = false;
        self->_saving->hide();
        self->_save->show();
    });
}

void MethodologyTreeScreen::openEditor(qint64 id)
{
    if (_context && _context->router())
        _context->router()->push(RouteNames::indicatorMethodologyEditor(id));
}

// Turns a title into a file name by replacing characters that Windows forbids in names: "A/B: 1"
// becomes "A_B_ 1.stt".
QString MethodologyTreeScreen::proposedFileName(const QString &title)
{
    QString name = title;
    for (const QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(c, QLatin1Char('_'));
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("methodology");
    return name + QStringLiteral(".stt");
}

// Export runs in two steps: the view model delivers the text through a callback, and only then is
// the user asked where to save it. The copied record keeps the title for the file name and the
// final notice, even if the selection moves on meanwhile.
void MethodologyTreeScreen::exportSelected()
{
    const IndicatorMethodologyRecord *r = selectedRecord();
    if (!r)
        return;
    const IndicatorMethodologyRecord record = *r;
    QPointer<MethodologyTreeScreen> self(this);
    _viewModel->exportMethodologyText(
        record.id,
        [self, record](const QString &text) {
            if (!self)
                return;
            const QByteArray bytes = encodeCp1251Bytes(text);
            const auto path = self->_services.pickSavePath(self, QStringLiteral("Выгрузка методики (*.stt)"),
                                                           proposedFileName(record.title), QStringLiteral("stt"));
            // The pointer is tested a second time because the file dialog runs its own event loop,
            // during which the screen can be destroyed.
            if (!path || !self)
                return;
            // The notice below names this target rather than the picked path, so the user reads
            // the name actually written.
            const QString target = withRequiredSuffix(*path, QStringLiteral(".stt"));
            // A returned value is the failure text; no value means the bytes were written.
            if (const auto failure = writeExportBytesToPath(bytes, target)) {
                self->notice(*failure);
                return;
            }
            self->notice(QStringLiteral("«%1» выгружено в файл %2").arg(record.title, target));
        },
        [self](const QString &error) {
            if (!self)
                return;
            if (self->_context)
                self->_context->logger().error(QStringLiteral("Ошибка выгрузки методики: ") + error, kTag);
            self->notice(QStringLiteral("Ошибка выгрузки: ") + error);
        });
}

// Asks for consent first and for the file second, because the import replaces the children of the
// record. The record is fixed when the question opens, so a later change of selection does not
// redirect the import.
void MethodologyTreeScreen::importIntoSelected()
{
    const IndicatorMethodologyRecord *r = selectedRecord();
    if (!r)
        return;
    const IndicatorMethodologyRecord record = *r;
    QPointer<MethodologyTreeScreen> self(this);
    const OrvantaDestructiveQuestion question{
        QStringLiteral("Загрузить из файла?"),
        QStringLiteral("Все дочерние методики выбранной записи «%1» будут удалены и заменены данными из файла.")
            .arg(record.title),
        QStringLiteral("Отмена"), QStringLiteral("Выбрать файл")};
    openOrvantaDestructiveQuestion(this, question, [self, record] {
        if (!self)
            return;
        const auto path = self->_services.pickOpenPath(self, QStringLiteral("Загрузка методики (*.stt, UTF-8 или Windows-1251)"),
                                                       QStringLiteral("stt"));
        // Both a cancelled dialog and a screen closed during it end the import before a file is
        // read.
        if (!path || !self)
            return;
        self->importFileAt(record.id, *path);
    });
}

// Does the import proper, without dialogs, for a given record and path. The bytes are decoded to
// text here, and the view model receives that text, not the path.
void MethodologyTreeScreen::importFileAt(qint64 id, const QString &path)
{
    QByteArray bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const std::exception &e) {
        // A read failure is reported and ends the import before the view model is called, so the
        // children stay as they are.
        notice(QStringLiteral("Ошибка загрузки: ") + exceptionText(e));
        return;
    }
    // An empty file also stops here, without a notice and without replacing anything.
    if (bytes.isEmpty())
        return;
    QPointer<MethodologyTreeScreen> self(this);
    // The callback's optional carries the error text; none means success, and only then is the
    // import confirmed to the user.
    _viewModel->importMethodologyFile(id, decodeBytes(bytes), [self](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            if (self->_context)
                self->_context->logger().error(QStringLiteral("Ошибка загрузки методики: ") + *error, kTag);
            self->notice(QStringLiteral("Ошибка загрузки: ") + *error);
            return;
        }
        self->notice(QStringLiteral("Данные загружены из файла"));
    });
}
