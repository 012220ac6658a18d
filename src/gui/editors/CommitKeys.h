#pragma once

class QWidget;

// Enter and Esc on an editor page move the keyboard focus to the page
// itself, so the box being edited takes its text, and go no further: no
// window closes and no button is pressed. Watches the page and every widget
// below it when called, so call it once the page's controls exist.
void InstallCommitKeys(QWidget* page);
