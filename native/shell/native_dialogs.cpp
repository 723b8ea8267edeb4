/*
 * Builds a message box from a DialogSpec on the application object's thread and reports the choice
 * through a callback. The request is posted as a queued call, so the caller gets control back
 * without waiting for an answer. A button click and the end of the box both lead to one shared
 * callback, and whichever comes first empties it.
 */
#include "shell/native_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace velmorin {

void show_native_dialog(DialogSpec dialog, std::function<void(bool)> answered) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [dialog = std::move(dialog), answered = std::move(answered)]() mutable {
            auto* box = new QMessageBox();
            // Closing the box deletes it, and that deletion is what fires the destroyed handler
            // below. No other owner holds the pointer.
            box->setAttribute(Qt::WA_DeleteOnClose);
            // Dialogs belong to no window and block none: two questions can stand side by side.
            box->setWindowModality(Qt::NonModal);
            box->setIcon(dialog.kind == DialogKind::Warning ? QMessageBox::Warning : QMessageBox::Information);
            box->setWindowTitle(QString::fromStdString(dialog.title));
            box->setText(QString::fromStdString(dialog.message));
            QAbstractButton* confirm = nullptr;
            for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
                // For {"OK", "Cancel"}, OK takes the accept role and the Enter key, and Cancel
                // takes the reject role and Escape. A third button would get the reject role but
                // no key.
                auto* button = box->addButton(QString::fromStdString(dialog.buttons[i]),
                                              i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
                if (i == 0) {
                    confirm = button;
                    box->setDefaultButton(button);
                } else if (i == 1) {
                    box->setEscapeButton(button);
                }
            }
            // Settles once: on a button, or with false when the box goes away without one.
            auto settle = std::make_shared<std::function<void(bool)>>(std::move(answered));
            QObject::connect(box, &QMessageBox::buttonClicked, box, [settle, confirm](QAbstractButton* clicked) {
                // The shared function is emptied before it is called, so the destroyed signal that
                // follows the click finds nothing left to call.
                if (auto done = std::exchange(*settle, nullptr)) done(clicked == confirm);
            });
            QObject::connect(box, &QObject::destroyed, [settle] {
                if (auto done = std::exchange(*settle, nullptr)) done(false);
            });
            box->show();
            box->raise();
            box->activateWindow();
        },
        Qt::QueuedConnection);
}

}  // namespace velmorin
