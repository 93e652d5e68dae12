#pragma once

#include <QString>

// How the views show paths as text.

// The last component of a path: "/a/b.jpg" gives "b.jpg", "/a/b/" gives
// "b", and "/" stays "/".
QString lastPathComponent(const QString &path);

// A file name as a menu item title: menus would take "&" for a shortcut mark.
QString menuItemTitle(const QString &name);
