// window.alert and window.confirm become native dialogs; confirm answers a promise.
window.alert = (message) => { internal.dialog('alert', message).catch(() => {}); };
window.confirm = (message) => internal.dialog('confirm', message).catch(() => false);
