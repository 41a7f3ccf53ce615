#pragma once

class QTreeWidget;
class QTreeWidgetItem;

// Check boxes of tree views, with the cascade over children and ancestors.
namespace TreeviewVCL {

bool IsChecked(const QTreeWidgetItem *node);
void SetChecked(QTreeWidgetItem *node, bool ticked);
// Called after the user clicked a node's check box (the node already holds its
// new state). Ticking ticks the whole subtree and a parent whose children are
// then all ticked; unticking unticks every ticked ancestor and, with cascade,
// the whole subtree.
void tvToggleCheckbox(QTreeWidget *tree, QTreeWidgetItem *node, bool cascade);

} // namespace TreeviewVCL
