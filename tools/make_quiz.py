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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quiz_questions import LANGUAGES, PANEL_TEXTS, QUESTIONS  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFAB = os.path.join(ROOT, "assets", "prefabs", "QuizPanel.json")
TABLE = os.path.join(ROOT, "assets", "lang", "languages.txt")

QUESTION_COUNT = 10
GOLD = 1000
PEARL = 3
OPACITY = 0.6

WHITE = [1, 1, 1, 1]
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


def button(name, r, words, size, on_click, color):
    return {"name": name,
            "components": [r, {"type": "Image", "color": color}, {"type": "Button", "onClick": on_click}],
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
                 "components": [rect([0, 0], [1, 0], [0, 0], [0, 150]), text(question[0], 34)]}]
    top = 170
    height, gap = 84, 14
    for slot, (name, words, kind) in enumerate(order):
        y = top + slot * (height + gap)
        b = button(name, rect([0.5, 0], [0.5, 0], [-520, y], [520, y + height]), words, 28, [], RESTING)
        b["components"].append({"type": kind})
        children.append(b)
    return {"name": "Q%02d" % (index + 1), "active": False, "components": [full()], "children": children}


def result_panel(name, color, children):
    return {"name": name, "active": False,
            "components": [rect([0.5, 0.5], [0.5, 0.5], [-420, -190], [420, 190]), {"type": "Image", "color": color}],
            "children": children}


def centred(name, y0, y1, words, size, dynamic=False, x0=-400, x1=400):
    return {"name": name, "components": [rect([0.5, 0], [0.5, 0], [x0, y0], [x1, y1]), text(words, size, dynamic)]}


def prefab():
    en = {k: v[0] for k, v in PANEL_TEXTS.items()}
    button_color = [0.12, 0.38, 0.75, 1]
    back = [{"target": "QuizPanel", "component": "GameObject", "method": "SetActive", "arg": False}]
    try_again = [call(QUESTIONS_PATH, "StartTest")]

    true_menu = result_panel("TrueMenu", [0.08, 0.3, 0.14, 0.97], [
        centred("Message", 50, 150, en["correct"], 56),
        button("Next", rect([0.5, 0], [0.5, 0], [-220, 230], [220, 310]), en["next"], 32,
               [call(QUESTIONS_PATH, "NextQuestion")], button_color),
    ])
    false_menu = result_panel("FalseMenu", [0.35, 0.08, 0.08, 0.97], [
        centred("Message", 40, 170, en["failed"], 40),
        button("TryAgain", rect([0.5, 0], [0.5, 0], [-220, 230], [220, 310]), en["try_again"], 32, try_again,
               button_color),
    ])
    win_menu = result_panel("WinMenu", [0.1, 0.28, 0.12, 0.97], [
        centred("Message", 20, 100, en["won"], 44),
        centred("GoldLabel", 110, 160, en["gold"], 32, x0=-300, x1=0),
        centred("Gain", 110, 160, "0", 36, dynamic=True, x0=0, x1=300),
        centred("PearlLabel", 165, 215, en["pearls"], 32, x0=-300, x1=0),
        centred("Gain2", 165, 215, "0", 36, dynamic=True, x0=0, x1=300),
        button("TryAgain", rect([0.5, 0], [0.5, 0], [-220, 260], [220, 340]), en["try_again"], 32, try_again,
               button_color),
    ])
    quiz = {"name": "Questions",
            "components": [full((80, 100), (-80, -20)),
                           {"type": "TestSystem", "Gold": GOLD, "Pearl": PEARL, "QuestionCount": QUESTION_COUNT,
                            "trueMenu": "QuizPanel/TrueMenu", "falseMenu": "QuizPanel/FalseMenu",
                            "winMenu": "QuizPanel/WinMenu", "gain": "QuizPanel/WinMenu/Gain",
                            "gain2": "QuizPanel/WinMenu/Gain2", "opacity": OPACITY,
                            "QuestionLabel": "QuizPanel/QuestionLabel"}],
            "children": [question_panel(i, q) for i, q in enumerate(QUESTIONS)]}
    root = {"name": "QuizPanel",
            "components": [full(), {"type": "Image", "color": [0.1, 0.16, 0.27, 1]}],
            "children": [
                {"name": "Title", "components": [rect([0.5, 0], [0.5, 0], [-380, 20], [380, 80]),
                                                 text(en["title"], 40)]},
                button("Back", rect([0, 0], [0, 0], [20, 20], [240, 80]), en["back"], 30, back, button_color),
                {"name": "QuestionLabel", "active": False,
                 "components": [rect([1, 0], [1, 0], [-240, 20], [-20, 80]), text("1 / 10", 32, dynamic=True)]},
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
