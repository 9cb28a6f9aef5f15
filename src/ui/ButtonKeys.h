#pragma once
// Enter and keypad Enter press a push button that has the focus, as Space does;
// Qt's own buttons take only Space outside a dialog's default button. Main
// thread only.

class QAbstractButton;

// From now on Enter on button, while it has the focus, clicks it. The key
// watcher belongs to button.
void PressOnEnter(QAbstractButton& button);
