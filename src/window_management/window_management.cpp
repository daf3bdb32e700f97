// The window-management library; its interface arrives with the window manager.
