#pragma once

// Shows the hourglass for the lifetime of the guard and restores the previous cursor,
// also when an error leaves the scope.
class CursorGuard
{
public:
    CursorGuard();
    ~CursorGuard();
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;

private:
    bool m_active = false;
};
