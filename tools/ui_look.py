"""The interface's one look, shared by the scene generators (tools/make_menu.py, tools/make_levels.py,
tools/make_quiz.py, tools/make_promo.py):
a small palette, the type sizes of the one font (DejaVu Sans), the corner radius of every panel and
button, and the icons drawn by tools/make_icons.py. Colours are RGBA in 0..1."""

# Surfaces: the dim laid over the game behind a panel, the panel itself (dark, translucent), a solid
# panel for what must hide the game, a whole screen, and the neutral button.
BACKDROP = [0.0, 0.0, 0.0, 0.55]
PANEL = [0.07, 0.09, 0.13, 0.88]
PANEL_SOLID = [0.07, 0.09, 0.13, 0.97]
# A screen of its own over the whole view (the quiz over the menu): the panel's colour, opaque, so that
# nothing of what lies under it shows through.
SCREEN = [0.07, 0.09, 0.13, 1]
NEUTRAL = [0.22, 0.26, 0.33, 1]
# Actions: the primary one (START, Play, Buy, Next), danger (Quit, a lost level), success (a won level,
# a bus chosen), and a secondary blue.
ACCENT = [0.98, 0.6, 0.1, 1]
DANGER = [0.8, 0.22, 0.2, 1]
GOOD = [0.2, 0.62, 0.32, 1]
SECONDARY = [0.18, 0.42, 0.8, 1]
# Text.
WHITE = [1, 1, 1, 1]
SOFT = [0.8, 0.84, 0.9, 1]
GOLD = [1.0, 0.8, 0.15, 1]

# Type sizes: title, heading, button, body; counters on the driving screen are headings.
T_TITLE, T_HEAD, T_BUTTON, T_BODY = 84, 40, 30, 24
# The panels' titles on the driving screen (over the game, smaller than the menu's title).
T_PANEL_TITLE = 52

# Canvas units; the same on every panel and button.
CORNER = 14

# Icons (assets/textures/NAME.png), shown by an Image's sprite.
ICON_LIVES = "icon_heart"
ICON_TIME = "icon_clock"
ICON_PEARL = "icon_pearl"
ICON_GOLD = "icon_coin"
ICON_START = "icon_key"
