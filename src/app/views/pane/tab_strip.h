#pragma once

#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QFont>
#include <QPointer>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QToolButton;

namespace corvane {

class PaneModel;
class TabModel;
class WorkspaceModel;

// One tab of the strip: its title and, while the pane has two or more tabs, a
// close button. The whole entry is the hit area; the active tab is drawn with
// a bar along its bottom edge, in the highlight colour in the active pane.
class TabEntry : public QAbstractButton {
    Q_OBJECT
public:
    TabEntry(TabModel* tab, QWidget* parent = nullptr);

    TabModel* tab() const { return m_tab; }
    QToolButton* closeButton() const { return m_close; }
    QString title() const;
    // `paneActive`: whether the strip's pane is the workspace's active one,
    // which alone draws its active tab in the highlight colour.
    void setActive(bool active, bool paneActive = true);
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
    bool m_paneActive = true;
};

// The pane's tabs in order, then the add button. Follows the pane model: it
// is rebuilt when tabs come and go, and restyled when the active tab changes.
// The tabs scroll in their own strip, which takes whatever width the header
// leaves; when they do not all fit, arrow buttons on either side (and the
// wheel) scroll them, the add button stays in view after them, and the active
// tab is kept in view. The active tab's bar is drawn in the highlight colour
// only while the pane is the active one. UI thread only.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(WorkspaceModel* workspace, PaneModel* pane, QWidget* parent = nullptr);

    const std::vector<TabEntry*>& entries() const { return m_entries; }
    QToolButton* addButton() const { return m_add; }
    // Shown only while some tabs are out of view.
    QToolButton* scrollBackButton() const { return m_scrollBack; }
    QToolButton* scrollForwardButton() const { return m_scrollForward; }
    // The part of the strip where the tabs show; an entry outside it is scrolled away.
    QScrollArea* tabArea() const { return m_area; }
    void setTitleFont(const QFont& font);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relabel();
    void rebuild();
    TabEntry* makeEntry(TabModel* tab);
    void updateActive();
    void updateScrollButtons();
    void scrollBy(int direction);
    void keepActiveInView();

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    QFont m_font;
    QWidget* m_row;  // the entries, side by side at their natural widths
    QHBoxLayout* m_layout;
    QScrollArea* m_area;
    std::vector<TabEntry*> m_entries;
    QToolButton* m_scrollBack;
    QToolButton* m_scrollForward;
    QToolButton* m_add;
};

}  // namespace corvane
