#pragma once

#include <QString>

// Whether the app opens when the user logs in to the desktop.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // Returns "" on success, else a short user-visible text saying what failed.
    virtual QString registerItem() = 0;
    virtual QString unregisterItem() = 0;
};
