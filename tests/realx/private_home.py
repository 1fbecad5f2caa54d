"""The environment of a program a test starts: its settings folder, home,
caches, books folder and temporary files all lie under `root`, so that a
developer's own saved session, books or indexes cannot change a result and
sessions running side by side share no file."""

import os


def private_env(env, root):
    home = os.path.join(root, "home")
    places = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "QUILLON_CONFIG_DIR": os.path.join(root, "config"),
        "TMPDIR": os.path.join(root, "tmp"),
    }
    for path in places.values():
        os.makedirs(path, exist_ok=True)
    return dict(env, **places)
