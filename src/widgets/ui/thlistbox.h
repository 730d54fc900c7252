#pragma once

#include <QListWidget>
#include <functional>

// Lets the owner veto a list entry's hint or change its text.
using TListHintEvent = std::function<void(int Index, bool &ShowHint, QString &Text)>;

// A list box that shows the entry under the pointer in full, laid over the entry, when
// the entry is too wide for the list.
class THListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit THListBox(QWidget *parent = nullptr);
    ~THListBox() override;

    bool SpHint = true; // hints on or off
    TListHintEvent OnShowHint;
    int LastHintIndex = -1; // the entry whose hint was shown last

    // Shows the hint of the entry at the screen point; false when there is none to show.
    virtual bool ShowHintAt(const QPoint &screenPos);
    bool TextTruncated(const QString &text) const;
    int ItemHeight() const;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void resetIfCurrent();
};
