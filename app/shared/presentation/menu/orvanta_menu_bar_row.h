#pragma once

#include "shared/presentation/menu/orvanta_menu_entry.h"

#include <QWidget>

#include <optional>

class QMenu;
class QToolButton;
class OrvantaMenuStrip;

// A strip of drop-down menus: the leading views, the menu bar taking the
// remaining width, the trailing views, all 34 pixels high. Entries with
// children open their list when the pointer rests on them; other entries run
// their action on click.
class OrvantaMenuBarRow : public QWidget {
    Q_OBJECT
public:
    explicit OrvantaMenuBarRow(QWidget *parent = nullptr);

    void setContent(const QList<QWidget *> &leading, const QList<OrvantaMenuEntry> &menus,
                    const QList<QWidget *> &trailing, const std::optional<OrvantaStripBorder> &border = std::nullopt);

    OrvantaMenuStrip *strip() const { return _strip; }
    // The entries as last given to setContent.
    const QList<OrvantaMenuEntry> &entries() const { return _menus; }
    // The bar's button of a top-level entry, by id.
    QToolButton *buttonFor(const QString &id) const;
    // The drop-down list of a top-level entry (built from its children).
    QMenu *menuFor(const QString &id) const;
    // Runs an entry anywhere in the bar as a click would (disabled: nothing).
    bool trigger(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const OrvantaMenuEntry *find(const QString &id) const;

    OrvantaMenuStrip *_strip;
    QWidget *_bar;
    QList<OrvantaMenuEntry> _menus;
};
