#!/usr/bin/env python3
"""Writes the theory quiz panel, assets/prefabs/QuizPanel.json, from tools/quiz_questions.py, and
adds the rows its texts need to the language table, assets/lang/languages.txt.

Deterministic; standard library only. Run it after editing the questions and commit the output.

The panel (1280x720 canvas units, y down):
  QuizPanel                 full-screen backdrop; "Back" closes it
    Title, Back, QuestionLabel (the progress text, written at run time)
    Questions               the TestSystem; its direct children are the question panels, nothing else
      Q01 ... Qnn           inactive; a "Question" text and the answer buttons, top to bottom
        AnswerRight         TestSystemTrueAnswer
        AnswerWrong1..3     TestSystemFalseAnswer
    TrueMenu, FalseMenu, WinMenu  the result panels, inactive

The answers of a question are laid out in a fixed order that differs from question to question, so
the correct one is not always in the same place; the object names follow the answer, not the place.

The table keeps every row it already has. A row this tool needs is appended when its key is missing;
a key that is there already must carry the same translations, or the tool stops and says which.
"""

import json
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quiz_questions import LANGUAGES, PANEL_TEXTS, QUESTIONS  # noqa: E402
# The game's one look (tools/ui_look.py): the palette, the type sizes and the panels' rounded corners.
from ui_look import (ACCENT, BACKDROP, CORNER, DANGER, GOOD, NEUTRAL, PANEL_SOLID, SCREEN,  # noqa: E402
                     T_BUTTON, T_HEAD, T_PANEL_TITLE, WHITE)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFAB = os.path.join(ROOT, "assets", "prefabs", "QuizPanel.json")
TABLE = os.path.join(ROOT, "assets", "lang", "languages.txt")

QUESTION_COUNT = 10
GOLD = 1000
PEARL = 3
OPACITY = 0.6

# The answers rest dark over the panel; TestSystem sets the same colour at each new question and lights
# the chosen answer in its own colours.
RESTING = [0, 0, 0, round(1 - OPACITY, 4)]


def rect(amin, amax, omin, omax):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "offsetMin": omin, "offsetMax": omax}


def full(omin=(0, 0), omax=(0, 0)):
    return rect([0, 0], [1, 1], list(omin), list(omax))


def text(words, size, dynamic=False, alignment=1, color=WHITE):
    t = {"type": "Text", "text": words, "fontSize": size, "color": color, "alignment": alignment}
    if dynamic:
        t["dynamic"] = True
    return t


def label(words, size):
    return {"name": "Label", "components": [full((8, 4), (-8, -4)), text(words, size)]}


def rounded(color):
    """A panel's or a button's picture: the colour with the game's rounded corners."""
    return {"type": "Image", "color": color, "cornerRadius": CORNER}


def button(name, r, words, size, on_click, color):
    return {"name": name,
            "components": [r, rounded(color), {"type": "Button", "onClick": on_click}],
            "children": [label(words, size)]}


def call(target, method, component="TestSystem", arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


QUESTIONS_PATH = "QuizPanel/Questions"


def question_panel(index, q):
    question, right, wrongs = q
    answers = [("AnswerRight", right[0], "TestSystemTrueAnswer")]
    answers += [("AnswerWrong%d" % (i + 1), w[0], "TestSystemFalseAnswer") for i, w in enumerate(wrongs)]
    n = len(answers)
    # Where the correct answer goes: spread over the places by a fixed step, never the same pattern
    # for long. The wrong answers keep their order in the remaining places.
    right_slot = (index * 5 + 2) % n
    order = [a for a in answers[1:]]
    order.insert(right_slot, answers[0])

    children = [{"name": "Question",
                 "components": [rect([0, 0], [1, 0], [0, 0], [0, 150]), text(question[0], T_HEAD)]}]
    top = 170
    height, gap = 84, 14
    for slot, (name, words, kind) in enumerate(order):
        y = top + slot * (height + gap)
        b = button(name, rect([0.5, 0], [0.5, 0], [-520, y], [520, y + height]), words, T_BUTTON, [], RESTING)
        b["components"].append({"type": kind})
        children.append(b)
    return {"name": "Q%02d" % (index + 1), "active": False, "components": [full()], "children": children}


# The result panels look like the level's win and lose panels: a dim, so that nothing under it takes the
# pointer, a rounded solid frame in the middle and a title band in the outcome's colour (green for a right
# answer and a passed test, red for a failed one). Inside, y runs from the frame's top. The dim leaves the
# top bar alone: Back still leaves the quiz from a result.
PANEL_W, PANEL_H, BAND_H, INSET = 840, 380, 110, 16
TOP_BAR = 100


def in_frame(x0, y0, x1, y1):
    top = -PANEL_H // 2
    return rect([0.5, 0.5], [0.5, 0.5], [x0, top + y0], [x1, top + y1])


def result_panel(name, band, message, size, children):
    half = PANEL_W // 2
    return {"name": name, "active": False,
            "components": [full((0, TOP_BAR), (0, 0)), {"type": "Image", "color": BACKDROP}],
            "children": [{"name": "Frame", "components": [in_frame(-half, 0, half, PANEL_H), rounded(PANEL_SOLID)]},
                         {"name": "Band", "components": [in_frame(-half + INSET, INSET, half - INSET, INSET + BAND_H),
                                                         rounded(band)]},
                         centred("Message", INSET, INSET + BAND_H, message, size, x0=-half + 2 * INSET,
                                 x1=half - 2 * INSET)] + children}


def centred(name, y0, y1, words, size, dynamic=False, x0=-400, x1=400):
    return {"name": name, "components": [in_frame(x0, y0, x1, y1), text(words, size, dynamic)]}


def prefab():
    en = {k: v[0] for k, v in PANEL_TEXTS.items()}
    back = [{"target": "QuizPanel", "component": "GameObject", "method": "SetActive", "arg": False}]
    try_again = [call(QUESTIONS_PATH, "StartTest")]

    def action(name, y, words, calls):
        return button(name, in_frame(-220, y, 220, y + 80), words, T_BUTTON, calls, ACCENT)

    true_menu = result_panel("TrueMenu", GOOD, en["correct"], T_PANEL_TITLE, [
        action("Next", 230, en["next"], [call(QUESTIONS_PATH, "NextQuestion")]),
    ])
    false_menu = result_panel("FalseMenu", DANGER, en["failed"], T_HEAD, [
        action("TryAgain", 230, en["try_again"], try_again),
    ])
    win_menu = result_panel("WinMenu", GOOD, en["won"], T_HEAD, [
        centred("GoldLabel", 140, 190, en["gold"], T_BUTTON, x0=-300, x1=0),
        centred("Gain", 140, 190, "0", T_HEAD, dynamic=True, x0=0, x1=300),
        centred("PearlLabel", 195, 245, en["pearls"], T_BUTTON, x0=-300, x1=0),
        centred("Gain2", 195, 245, "0", T_HEAD, dynamic=True, x0=0, x1=300),
        action("TryAgain", 270, en["try_again"], try_again),
    ])
    quiz = {"name": "Questions",
            "components": [full((80, 100), (-80, -20)),
                           {"type": "TestSystem", "Gold": GOLD, "Pearl": PEARL, "QuestionCount": QUESTION_COUNT,
                            "trueMenu": "QuizPanel/TrueMenu", "falseMenu": "QuizPanel/FalseMenu",
                            "winMenu": "QuizPanel/WinMenu", "gain": "QuizPanel/WinMenu/Gain",
                            "gain2": "QuizPanel/WinMenu/Gain2", "opacity": OPACITY,
                            "QuestionLabel": "QuizPanel/QuestionLabel"}],
            "children": [question_panel(i, q) for i, q in enumerate(QUESTIONS)]}
    # Stretched over the whole screen, the panel hides the menu; only what sits inside it is rounded.
    root = {"name": "QuizPanel",
            "components": [full(), {"type": "Image", "color": SCREEN}],
            "children": [
                {"name": "Title", "components": [rect([0.5, 0], [0.5, 0], [-380, 20], [380, 80]),
                                                 text(en["title"], T_HEAD)]},
                button("Back", rect([0, 0], [0, 0], [20, 20], [240, 80]), en["back"], T_BUTTON, back, NEUTRAL),
                {"name": "QuestionLabel", "active": False,
                 "components": [rect([1, 0], [1, 0], [-240, 20], [-20, 80]),
                                text("1 / 10", T_BUTTON, dynamic=True)]},
                quiz, true_menu, false_menu, win_menu]}
    return {"objects": [root]}


def rows():
    out = [v for v in PANEL_TEXTS.values()]
    for question, right, wrongs in QUESTIONS:
        out += [question, right] + wrongs
    return out


def check(all_rows):
    problems = []
    for r in all_rows:
        if len(r) != len(LANGUAGES):
            problems.append("%r has %d cells, not %d" % (r[0], len(r), len(LANGUAGES)))
        for cell in r:
            if "@" in cell or "\n" in cell or "\r" in cell or not cell.strip():
                problems.append("%r: a cell is empty or holds @ or a line break" % r[0])
    seen = {}
    for r in all_rows:
        if r[0] in seen and seen[r[0]] != r:
            problems.append("%r is translated twice, differently" % r[0])
        seen[r[0]] = r
    keys = [q[0][0] for q in QUESTIONS]
    if len(set(keys)) != len(keys):
        problems.append("a question is asked twice")
    for question, right, wrongs in QUESTIONS:
        answers = [right[0]] + [w[0] for w in wrongs]
        if not 2 <= len(wrongs) <= 3:
            problems.append("%r needs two or three wrong answers" % question[0])
        if len(set(answers)) != len(answers):
            problems.append("%r repeats an answer" % question[0])
    return problems


def update_table(all_rows):
    with open(TABLE, encoding="utf-8") as f:
        lines = [l for l in f.read().splitlines() if l]
    have = {l.split("@")[0]: l for l in lines}
    problems, added = [], []
    for r in all_rows:
        line = "@".join(r)
        if r[0] in have:
            if have[r[0]] != line:
                problems.append("the table translates %r otherwise:\n  table: %s\n  quiz:  %s"
                                % (r[0], have[r[0]], line))
            continue
        have[r[0]] = line
        added.append(line)
    if problems:
        return problems
    if added:
        with open(TABLE, "w", encoding="utf-8") as f:
            f.write("\n".join(lines + added) + "\n")
    print("language table: %d rows added" % len(added))
    return []


def main():
    all_rows = rows()
    problems = check(all_rows)
    if not problems:
        problems = update_table(all_rows)
    if problems:
        for p in problems:
            print("make_quiz: " + p, file=sys.stderr)
        return 1
    with open(PREFAB, "w", encoding="utf-8") as f:
        json.dump(prefab(), f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("%s: %d questions" % (os.path.relpath(PREFAB, ROOT), len(QUESTIONS)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
