#pragma once

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QFont>
#include <QPointer>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

class QHBoxLayout;
class QSpacerItem;
class QToolButton;

namespace corvane {

class PaneModel;
class TabModel;
class WorkspaceModel;

// One tab of the strip: its title and, while the pane has two or more tabs, a
// close button. The whole entry is the hit area; the active tab is drawn with
// an accent bar along its bottom edge.
class TabEntry : public QAbstractButton {
    Q_OBJECT
public:
    TabEntry(TabModel* tab, QWidget* parent = nullptr);

    TabModel* tab() const { return m_tab; }
    QToolButton* closeButton() const { return m_close; }
    QString title() const;
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setClosable(bool closable);
    void setTitleFont(const QFont& font);

    // The last component of the tab's folder, "/" at the root, and the
    // place's name for the trash place.
    static QString titleOf(const Path& folder, const Localization& loc);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTitle();

    QPointer<TabModel> m_tab;
    QSpacerItem* m_titleSpace;  // where the title is drawn
    // Kept apart from font(): the application's style sheet re-polishes
    // buttons and would put its own font back.
    std::optional<QFont> m_titleFont;
    QToolButton* m_close;
    bool m_active = false;
};

// The pane's tabs in order, then the add button. Follows the pane model: it
// is rebuilt when tabs come and go, and restyled when the active tab changes.
// UI thread only.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(WorkspaceModel* workspace, PaneModel* pane, QWidget* parent = nullptr);

    const std::vector<TabEntry*>& entries() const { return m_entries; }
    QToolButton* addButton() const { return m_add; }
    void setTitleFont(const QFont& font);

signals:
    // The active entry moved; a scroll area keeps it in view.
    void activeEntryChanged(QWidget* entry);

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void rebuild();
    TabEntry* makeEntry(TabModel* tab);
    void updateActive();

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    QFont m_font;
    QHBoxLayout* m_layout;
    std::vector<TabEntry*> m_entries;
    QToolButton* m_add;
};

}  // namespace corvane
