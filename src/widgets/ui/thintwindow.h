#pragma once

#include <QWidget>

// The small frameless window that shows a hint laid over its control: info-tip colours,
// a one-pixel frame, the text word-wrapped and with "&" shown as it is. It never takes
// the focus; the controller decides what the pointer on it means.
class THintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THintWindow(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_text;
};
