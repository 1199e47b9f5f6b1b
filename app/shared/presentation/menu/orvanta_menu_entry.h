#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

// A menu entry as screens declare it. Identifiers are unique within one bar
// ("administration_add", "table_highlight", …). Entries show no shortcuts;
// a disabled entry does nothing.
struct OrvantaMenuEntry {
    enum class Kind { item, divider, view };

    Kind kind = Kind::item;
    QString title;
    QString id;
    QIcon icon;
    bool enabled = true;
    // A check item shows a check mark while checked.
    bool checkable = false;
    bool checked = false;
    std::function<void()> action;
    QString tooltip;
    // Children make the entry open a drop-down list.
    QList<OrvantaMenuEntry> children;
    // For Kind::view: builds the entry's own view (labelled switches).
    std::function<QWidget *()> view;

    static OrvantaMenuEntry item(const QString &title, const QString &id, std::function<void()> action = {},
                                 bool enabled = true)
    {
        OrvantaMenuEntry e;
        e.title = title;
        e.id = id;
        e.action = std::move(action);
        e.enabled = enabled;
        return e;
    }
    static OrvantaMenuEntry submenu(const QString &title, const QString &id, QList<OrvantaMenuEntry> children)
    {
        OrvantaMenuEntry e;
        e.title = title;
        e.id = id;
        e.children = std::move(children);
        return e;
    }
    static OrvantaMenuEntry divider()
    {
        OrvantaMenuEntry e;
        e.kind = Kind::divider;
        return e;
    }
};

// A strip border: which edges get a line, of which colour and width.
struct OrvantaStripBorder {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    QColor color;
    int width = 1;
    bool operator==(const OrvantaStripBorder &) const = default;
};
