// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowTexts.h"

#include "print/DisplayText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QWidget>

namespace zarn {

namespace {

// Looks for a widget of that object name first and then for an action, searching children
// recursively; the first match wins, and it returns null when neither exists.
QObject* findControl(QWidget* window, const std::string& name) {
    const QString n = QString::fromStdString(name);
    if (QWidget* w = window->findChild<QWidget*>(n))
        return w;
    return window->findChild<QAction*>(n);
}

// The order of checks matters. QMenu and QGroupBox are widgets too, so they are tried before the
// last branch, which gives any other top-level window its title. Returns false when the control
// takes no caption.
bool setCaption(QObject* control, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(control)) {
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(control)) {
        g->setTitle(text);
    } else if (auto* a = qobject_cast<QAction*>(control)) {
        a->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(control)) {
        m->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(control); w && w->isWindow()) {
        w->setWindowTitle(text);
    } else {
        return false;
    }
    return true;
}

// Index n is item n of a combo box or list widget, or the nth direct radio button of a group box
// in the order findChildren returns them. Negative or too large indexes, and any other control,
// give false.
bool setListItem(QObject* control, int index, const QString& text) {
    if (index < 0)
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (index >= combo->count())
            return false;
        combo->setItemText(index, text);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        if (index >= list->count())
            return false;
        list->item(index)->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        const auto radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        if (index >= radios.size())
            return false;
        radios[index]->setText(text);
        return true;
    }
    return false;
}

} // namespace

// The window gets the first chance through UiTextTarget; only if that does not accept the text is
// it applied by role to a child found by object name. The stored bytes are converted for display
// first.
bool applyUiTextTo(QWidget* window, const UiText& text) {
    if (!window)
        return false;
    if (auto* target = dynamic_cast<UiTextTarget*>(window); target && target->applyUiText(text))
        return true;
    const QString value = toDisplay(text.text);
    switch (text.role) {
    case TextRole::Caption:
        // An empty control name addresses the window itself.
        if (text.control.empty()) {
            window->setWindowTitle(value);
            return true;
        }
        if (QObject* c = findControl(window, text.control))
            return setCaption(c, value);
        return false;
    case TextRole::Hint:
        // findControl returns only widgets or actions, so a control that is found always gets its
        // tooltip.
        if (QObject* c = findControl(window, text.control)) {
            if (auto* a = qobject_cast<QAction*>(c))
                a->setToolTip(value);
            else if (auto* w = qobject_cast<QWidget*>(c))
                w->setToolTip(value);
            return true;
        }
        return false;
    case TextRole::ListItem:
        if (QObject* c = findControl(window, text.control))
            return setListItem(c, text.index, value);
        return false;
    case TextRole::MenuItem: {
        auto* menu = qobject_cast<QMenu*>(findControl(window, text.control));
        if (!menu)
            return false;
        // text.item takes precedence when it is non-negative; otherwise index is used. For item -1
        // and index 2, the menu's third action is renamed.
        const int pos = text.item >= 0 ? text.item : text.index;
        const auto actions = menu->actions();
        if (pos < 0 || pos >= actions.size())
            return false;
        actions[pos]->setText(value);
        return true;
    }
    // These roles have no generic handling here; only a UiTextTarget can apply them.
    case TextRole::WindowText:
    case TextRole::DialogButton:
    case TextRole::DialogTitle:
        return false;
    }
    // Reached for a role value outside the enum's listed cases.
    return false;
}

} // namespace zarn
