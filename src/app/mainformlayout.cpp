/*
 * Works out where the main window's parts go for a given client size. The bars and panels are
 * stacked from the top and the bottom, and questmemo takes the height left between them. The
 * action buttons are then placed from Panel2's right edge, and the finished box is placed above
 * questmemo.
 */
#include "app/mainformlayout.h"

#include <cmath>

int RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return int(lower) + 1;
    if (diff < 0.5)
        return int(lower);
    // A value exactly halfway between two integers goes to the even one. For 2.5, floor is 2 and
    // fmod(2, 2) is 0, so the result is 2. For 3.5, floor is 3, which is odd, so the result is 4.
    return (std::fmod(lower, 2.0) == 0.0) ? int(lower) : int(lower) + 1;
}

MainFormLayout ComputeMainFormLayout(QSize client, int aboutButtonWidth, int setupButtonWidth)
{
    MainFormLayout l;
    const int w = client.width();
    const int h = client.height();

    // Docking: the top bars from the top, the bottom bars from the bottom, questmemo
    // takes what is left between them.
    const int panel1Height = RoundHalfEven(double(h) * 5.0 / 11.0);
    l.currentBar = QRect(0, 0, w, MainFormLayout::CurrentBarHeight);
    // Example with a 643x461 client: 461*5/11 is about 209.5, which rounds to 210. Panel1 spans y
    // 19..228, statusBar starts at 444, panel2 at 403, and questmemo runs from 229 with height
    // 174.
    l.panel1 = QRect(0, l.currentBar.bottom() + 1, w, panel1Height);
    l.statusBar = QRect(0, h - MainFormLayout::StatusBarHeight, w, MainFormLayout::StatusBarHeight);
    l.panel2 = QRect(0, l.statusBar.top() - MainFormLayout::Panel2Height, w, MainFormLayout::Panel2Height);
    const int memoTop = l.panel1.top() + l.panel1.height();
    // When the window is too short for all the fixed bars, the memo's height stays at 0 rather
    // than going negative.
    l.questmemo = QRect(0, memoTop, w, std::max(0, l.panel2.top() - memoTop));

    // Right to left with 5 and 10 pixel gaps. For width 643: about at 643-85-5=553, setup at
    // 553-93-10=450, and vote midway between 450 and 200, which is 325.
    l.aboutButtonLeft = l.panel2.width() - aboutButtonWidth - 5;
    l.setupButtonLeft = l.aboutButtonLeft - setupButtonWidth - 10;
    l.voteButtonLeft = RoundHalfEven((l.setupButtonLeft + MainFormLayout::InstallOnlyButtonLeft) * 0.5);
    l.finishedTop = l.questmemo.top() - 25;
    l.finishedLeft = w - 70;
    return l;
}
