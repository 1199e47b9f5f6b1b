/*
 * Asks for the title, folder and initial content of a database storage and returns the choice to
 * the caller. Each edit or newly picked folder clears the error; OK runs accept(), which passes
 * the fields to checkDatabaseStorageChoice() and either shows its message or stores the result and
 * closes. showDatabaseStorageDialog() wraps this in one blocking call. The dialog itself creates
 * no storage and imports nothing: it hands back an entry and a flag.
 */
#include "shared/presentation/storage_dialogs/database_storage_dialog.h"

#include "shared/presentation/widgets/elided_lines_label.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPickerCaption = QStringLiteral("Каталог хранилища базы данных");

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// Returns the message for the first rule that is broken, or nullopt if the choice can be accepted.
// It uses no widgets, so it can be called without a dialog.
std::optional<QString> checkDatabaseStorageChoice(const QString &title, const QString &path,
                                                  const QList<DatabaseStorageEntry> &existingEntries,
                                                  const QString &applicationRoot)
{
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty())
        return QStringLiteral("Введите заголовок");
    if (path.trimmed().isEmpty())
        return QStringLiteral("Выберите путь к базе данных (новой или существующей)");
    // The path is brought to its normal form first, so different spellings of one folder can be
    // recognised as the same storage.
    const QString root = normalizeDatabaseStorageRoot(path, applicationRoot);
    // The first configured storage that matches in either way decides.
    for (const DatabaseStorageEntry &existing : existingEntries) {
        // Within one entry the path is tested before the title, but the list order counts first:
        // if entry 1 has the same title and entry 2 the same path, the message is about the title.
        if (databaseStorageRootsEqual(existing.path, root, applicationRoot))
            return QStringLiteral("База данных с таким путём уже в списке");
        // Outer spaces do not make a title different, but letter case does: "Основная база" and
        // "основная база" can stand side by side.
        if (existing.title.trimmed() == trimmedTitle)
            return QStringLiteral("Такой заголовок уже используется");
    }
    return std::nullopt;
}

// _path is normalised from the start, so the box, the check and the result all work with the same
// form.
DatabaseStorageDialog::DatabaseStorageDialog(const QString &applicationRoot, const QString &initialPath,
                                             QList<DatabaseStorageEntry> existingEntries, StorageFolderPicker picker,
                                             QWidget *parent)
    : QDialog(parent),
      _applicationRoot(applicationRoot),
      _existingEntries(std::move(existingEntries)),
      _picker(std::move(picker)),
      _path(normalizeDatabaseStorageRoot(initialPath, applicationRoot))
{
    setWindowTitle(QStringLiteral("Создание нового хранилища баз данных"));
    setModal(true);
    // Only the width is fixed; the height stays free for the error line to appear.
    setFixedWidth(520);

    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Создание нового хранилища баз данных"), this);
    heading->setFont(orvantaFont(OrvantaTextStyle::dialogTitle));
    auto *helpButton = new QToolButton(this);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setText(QStringLiteral("i"));
    helpButton->setToolTip(QStringLiteral("Справка"));
    connect(helpButton, &QToolButton::clicked, this, [this] { showDatabaseStorageHelpDialog(this); });
    titleRow->addWidget(heading, 1);
    titleRow->addWidget(helpButton);
    layout->addLayout(titleRow);

    layout->addWidget(fieldLabel(QStringLiteral("Заголовок (Назовите ваше хранилище)"), this));
    _titleEdit = new QLineEdit(QStringLiteral("Основная база"), this);
    _titleEdit->setObjectName(QStringLiteral("titleEdit"));
    // Connected after the starting text is set, and nothing may change the text until _errorLabel
    // exists below: setError() uses that label without a null check. The starting title can itself
    // clash with an existing entry, which shows up on OK.
    connect(_titleEdit, &QLineEdit::textChanged, this, [this] { setError({}); });
    layout->addWidget(_titleEdit);

    layout->addWidget(fieldLabel(QStringLiteral("Путь к хранилищу"), this));
    _pathBox = new ElidedLinesLabel(3, this);
    _pathBox->setObjectName(QStringLiteral("pathBox"));
    _pathBox->setText(_path);
    layout->addWidget(_pathBox);
    auto *chooseButton = new QPushButton(QStringLiteral("Выбрать папку…"), this);
    chooseButton->setObjectName(QStringLiteral("chooseFolderButton"));
    // Push buttons in a QDialog are auto-default, so Enter would press this one while it has the
    // focus. With that off, Enter goes to the default button, OK.
    chooseButton->setAutoDefault(false);
    connect(chooseButton, &QPushButton::clicked, this, &DatabaseStorageDialog::chooseFolder);
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addWidget(chooseButton);
    chooseRow->addStretch(1);
    layout->addLayout(chooseRow);

    layout->addWidget(fieldLabel(QStringLiteral("Содержимое"), this));
    // Two radio buttons with the same parent exclude each other without a button group. One is
    // checked from the start, so accept() needs to read only the other.
    _emptyYearOption = new QRadioButton(QStringLiteral("Пустая база текущего календарного года"), this);
    _emptyYearOption->setObjectName(QStringLiteral("emptyYearOption"));
    _emptyYearOption->setChecked(true);
    _legacyImportOption = new QRadioButton(QStringLiteral("Импортировать год из базы старой программы"), this);
    _legacyImportOption->setObjectName(QStringLiteral("legacyImportOption"));
    layout->addWidget(_emptyYearOption);
    layout->addWidget(_legacyImportOption);

    _errorLabel = new QLabel(this);
    _errorLabel->setObjectName(QStringLiteral("errorLabel"));
    _errorLabel->setWordWrap(true);
    // A style sheet, not the palette: the application's style sheet wins over palettes.
    _errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(OrvantaColors::error.name()));
    // A hidden label takes no room in the layout, and errorText() relies on this state to report
    // that there is no error.
    _errorLabel->hide();
    layout->addWidget(_errorLabel);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancelButton = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    // OK leads to the overridden accept(), so the dialog cannot close with a result before the
    // check has passed.
    connect(buttons, &QDialogButtonBox::accepted, this, &DatabaseStorageDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DatabaseStorageDialog::reject);
    layout->addWidget(buttons);
}

// isHidden() also gives the right answer before the dialog is on screen, when isVisible() would be
// false even for a label with an error.
QString DatabaseStorageDialog::errorText() const
{
    return _errorLabel->isHidden() ? QString() : _errorLabel->text();
}

// An empty text clears the message and hides the label.
void DatabaseStorageDialog::setError(const QString &text)
{
    _errorLabel->setText(text);
    _errorLabel->setHidden(text.isEmpty());
}

void DatabaseStorageDialog::chooseFolder()
{
    // The folder of a new storage may not exist yet; the picker then starts at the application
    // root.
    const QString start = !_path.isEmpty() && QDir(_path).exists() ? _path : _applicationRoot;
    const QString picked = pickStorageFolderExclusively(_picker, this, kPickerCaption, start);
    // Cancelling keeps both the earlier path and any error on display.
    if (picked.isEmpty())
        return;
    _path = normalizeDatabaseStorageRoot(picked, _applicationRoot);
    _pathBox->setText(_path);
    // The error may have been about the previous path. The new one is not checked until OK.
    setError({});
}

void DatabaseStorageDialog::accept()
{
    // On failure the function returns without calling QDialog::accept(), so the dialog stays open
    // with everything the user entered.
    if (const auto error = checkDatabaseStorageChoice(_titleEdit->text(), _path, _existingEntries, _applicationRoot)) {
        setError(*error);
        return;
    }
    DatabaseStorageDialogResult result;
    // The title is stored trimmed, in the same form in which it was compared with the existing
    // entries.
    result.entry.title = _titleEdit->text().trimmed();
    result.entry.path = normalizeDatabaseStorageRoot(_path, _applicationRoot);
    result.importLegacyYear = _legacyImportOption->isChecked();
    // Set before QDialog::accept(), because exec() then returns and the caller reads choice().
    _choice = result;
    QDialog::accept();
}

// Blocks until the dialog closes. Cancel, Escape and closing the window all give nullopt; an
// accepted dialog has its choice set, and the value is copied out before the dialog is destroyed.
std::optional<DatabaseStorageDialogResult> showDatabaseStorageDialog(QWidget *parent, const QString &applicationRoot,
                                                                     const QString &initialPath,
                                                                     bool barrierDismissible,
                                                                     const QList<DatabaseStorageEntry> &existingEntries,
                                                                     const StorageFolderPicker &picker)
{
    Q_UNUSED(barrierDismissible);
    DatabaseStorageDialog dialog(applicationRoot, initialPath, existingEntries, picker, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

// Blocks until closed. The widgets are children of the dialog on the stack, so they are deleted
// with it on return.
void showDatabaseStorageHelpDialog(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("О хранилище баз данных"));
    dialog.setModal(true);
    dialog.resize(520, 420);
    auto *layout = new QVBoxLayout(&dialog);

    auto *text = new QLabel(&dialog);
    text->setObjectName(QStringLiteral("helpText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    // The text is escaped before the tags go round it, so a character such as < in a help text is
    // shown and not read as markup.
    auto paragraph = [](const QString &s) { return QStringLiteral("<p>") + s.toHtmlEscaped() + QStringLiteral("</p>"); };
    auto heading = [](const QString &s) { return QStringLiteral("<p><b>") + s.toHtmlEscaped() + QStringLiteral("</b></p>"); };
    text->setText(heading(QStringLiteral("Заголовок")) + paragraph(QStringLiteral("Произвольное имя для отображения в списке баз на главной странице. Оно не влияет на имя файла на диске — нужно только чтобы удобно различать несколько подключённых хранилищ."))
                  + heading(QStringLiteral("Путь к хранилищу")) + paragraph(QStringLiteral("Указывается корневая папка хранилища. Внутри неё программа будет создавать подпапки с номером года (например, 2026), а в каждой годовой папке лежат файлы базы за этот год. Если у вас уже есть хранилище, то вы можете указать путь к нему, тогда новое хранилище с базами создаваться не будет. Вместо создания пустой базы текущего года, можно сразу импортировать год из каталога старой программы (кнопка «Импортировать из старой базы…»)."))
                  + paragraph(QStringLiteral("Подключить можно любое количество баз. Список хранилищ записывается в основной файл конфигурации orvanta.config.json в каталоге программы (рядом с исполняемым файлом). При необходимости записи там можно отредактировать вручную — после правок перезапустите приложение.")));
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *scroll = new QScrollArea(&dialog);
    // Lets the label follow the width of the scroll area: the lines wrap to fit, and a text that
    // is too long scrolls downwards.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(text);
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(&dialog);
    auto *close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}
