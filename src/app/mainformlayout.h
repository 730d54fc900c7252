#pragma once

#include <QRect>
#include <QSize>

// Where the main window's parts go for a given client size: the docked bars and panels
// top to bottom, and the parts its resize rules place by hand.
struct MainFormLayout
{
    static constexpr int CurrentBarHeight = 19;
    static constexpr int Panel2Height = 41;
    static constexpr int StatusBarHeight = 17;
    static constexpr int Panel3Width = 266;
    static constexpr int AboutButtonWidth = 85;
    static constexpr int SetupButtonWidth = 93;
    static constexpr int VoteButtonWidth = 97;
    static constexpr int InstallOnlyButtonLeft = 200;
    static constexpr int FinishedWidth = 65;
    static constexpr int MinimumWidth = 610;
    static constexpr int MinimumHeight = 460;

    QRect currentBar;
    QRect panel1;
    QRect questmemo;
    QRect panel2;
    QRect statusBar;
    int aboutButtonLeft = 0;
    int setupButtonLeft = 0;
    int voteButtonLeft = 0;
    int finishedTop = 0;
    int finishedLeft = 0;
};

// The nearest integer, halves to the even one (3.5 -> 4, 4.5 -> 4).
int RoundHalfEven(double value);

// The layout for a client area: Panel1 gets 5/11 of the client height; the setup,
// about and vote buttons follow the width of Panel2; the finished box sits over the
// lower right corner of Panel1. The about and setup buttons are as wide as designed,
// or as their captions need.
MainFormLayout ComputeMainFormLayout(QSize client, int aboutButtonWidth = MainFormLayout::AboutButtonWidth,
                                     int setupButtonWidth = MainFormLayout::SetupButtonWidth);
