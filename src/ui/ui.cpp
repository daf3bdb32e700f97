// The user-interface library; windows arrive with their features.
