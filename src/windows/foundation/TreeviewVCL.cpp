/*
 * Reads and sets the column 0 check states of tree items, and spreads a clicked node's new state
 * through its subtree and its ancestors by recursion.
 */
#include "TreeviewVCL.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace TreeviewVCL {

bool IsChecked(const QTreeWidgetItem *node)
{
    // A null node counts as unticked.
    return node && node->checkState(0) == Qt::Checked;
}

void SetChecked(QTreeWidgetItem *node, bool ticked)
{
    if (node)
        node->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void tvToggleCheckbox(QTreeWidget *tree, QTreeWidgetItem *node, bool cascade)
{
    if (!node)
        return;
    QTreeWidgetItem *parent = node->parent();
    if (IsChecked(node)) {
        for (int i = 0; i < node->childCount(); ++i) {
            SetChecked(node->child(i), true);
            // In the recursion the child's parent is already ticked, so only the child's own
            // subtree is ticked again.
            tvToggleCheckbox(tree, node->child(i), true);
        }
        if (parent && !IsChecked(parent)) {
            bool all = true;
            for (int i = 0; i < parent->childCount(); ++i)
                all = all && IsChecked(parent->child(i));
            if (all)
                SetChecked(parent, true);
            // The recursion with cascade off climbs on: a parent left unticked unticks its ticked
            // ancestors without touching its children.
            tvToggleCheckbox(tree, parent, false);
        }
    } else {
        if (parent && IsChecked(parent)) {
            SetChecked(parent, false);
            tvToggleCheckbox(tree, parent, false);
        }
        // Without cascade, the children keep their ticks, so unticking a parent because one child
        // was unticked leaves its other children as they are.
        if (cascade) {
            for (int i = 0; i < node->childCount(); ++i) {
                SetChecked(node->child(i), false);
                tvToggleCheckbox(tree, node->child(i), true);
            }
        }
    }
}

} // namespace TreeviewVCL
