// The main window's menu as the operator sees it: its menus, their items in
// order with their captions and short-cuts, and the separators between them.
#pragma once
#include <vector>

namespace MenuLayout {

// One line of a menu: an item, or a separator when name is null.
struct Item
{
    const char *name;
    const char *caption;
    const char *shortcut = "";
    bool hidden = false;
};

inline constexpr Item Separator{nullptr, nullptr};

struct Menu
{
    const char *caption;
    std::vector<Item> items;
};

// The whole menu, in order.
const std::vector<Menu> &menus();

} // namespace MenuLayout
