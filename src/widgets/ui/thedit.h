#pragma once

#include <QLineEdit>
#include <functional>

// Lets the owner veto the edit's hint or change its text.
using THintEvent = std::function<void(bool &ShowHint, QString &Text)>;

// A one-line edit box that shows its text in full, laid over the box, when the text is
// too wide for it.
class THEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit THEdit(QWidget *parent = nullptr);
    ~THEdit() override;

    bool SpHint = true; // hints on or off
    THintEvent OnShowHint;

    // Shows the hint of the text (wherever the pointer is); false when there is none.
    virtual bool ShowHintAt(const QPoint &screenPos);
    bool TextTruncated(const QString &text) const;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void resetIfCurrent();
};
