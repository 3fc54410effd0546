#!/usr/bin/env python3
"""The work window and the preview stay above the maximised main window,
under openbox and under icewm: after the start with a project (where the
main window, given the keyboard as soon as it shows, keeps it while the
work window and the preview appear under the pointer), a menu opened
with the mouse and closed with Escape, the colour pop-up of the upper panel,
a tool group's pop-up menu, the project file dialog and an error box. After
each, a click on the work window's title gives it the keyboard and Ctrl+3 /
Ctrl+8 zoom its view. A project saved after a stroke reopens with its work
window and the preview on top, showing the stroke.

The user's clicks on the main window come twice in a row: the second lands
on a main window that is active already, as it mostly is."""
import os
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
GREEN = (0, 255, 0)
WIDTH, HEIGHT = 64, 48
ZOOM = 8
# The upper panel's colour boxes are 40 x 34 with a two-pixel frame.
COLOR_BOX_INSIDE = (36, 30)
# The face of the pressed tool button, and the line button below the freehand one.
PRESSED_FACE = (160, 190, 230)
BUTTON_STEP = 32
PROJECT_TITLE = r'^Tessary - white\.tsr'


def runs(pixels, colour):
    """(start, length) of the runs of this colour along a row or column of pixels."""
    found, start = [], None
    for index, pixel in enumerate(list(pixels) + [None]):
        if pixel == colour and start is None:
            start = index
        elif pixel != colour and start is not None:
            found.append((start, index - start))
            start = None
    return found


class Session:
    def __init__(self, program, workspace, manager):
        self.program = program
        self.workspace = workspace
        self.manager = manager
        self.shots = 0

    def screenshot(self):
        self.shots += 1
        return self.program.screenshot(os.path.join(self.workspace, f'{self.manager}-{self.shots}.png'))

    def main_window(self):
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(self.program, PROJECT_TITLE)) or found, 30,
                       'the project did not open', self.program)
        return found[0]

    def preview(self):
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(self.program, '^Preview$')) or found, 30,
                       'no preview window appeared', self.program)
        return found[0]

    def expect_tool_windows_on_top(self, step):
        """The work window and the preview stacked above the main window, once
        the stacking has settled after the step."""
        main = self.main_window()
        windows = {'work window': e2e.work_window(self.program), 'preview': self.preview()}
        order = e2e.unchanged_for(lambda: e2e.stacking_order(self.program), 1.0, 30,
                                  f'under {self.manager}, after {step}, the stacking', self.program)
        names = [self.program.xdotool('getwindowname', window) for window in order]
        for name, window in windows.items():
            if window not in order or main not in order or order.index(window) < order.index(main):
                raise e2e.E2eFailure(f'under {self.manager}, after {step}, the {name} is not above the main '
                                     f'window; stacked from the bottom: {names}')

    def project_box(self, zoom):
        """Where the work view shows the project at this zoom (left, top,
        right, bottom; exclusive), found along the row and the column through
        the middle of the work window; None while it shows otherwise."""
        left, top, width, height = e2e.window_geometry(self.program, e2e.work_window(self.program))
        image = self.screenshot()
        middle_x, middle_y = left + width // 2, top + height // 2
        # The project's white with a light frame on none, one or both sides.
        across = [(left + start, length) for start, length in
                  runs(image.crop((left, middle_y, left + width, middle_y + 1)).getdata(), WHITE)
                  if WIDTH * zoom <= length <= WIDTH * zoom + 2]
        down = [(top + start, length) for start, length in
                runs(image.crop((middle_x, top, middle_x + 1, top + height)).getdata(), WHITE)
                if HEIGHT * zoom <= length <= HEIGHT * zoom + 2]
        if not across or not down:
            return None
        (x, row_length), (y, column_length) = across[0], down[0]
        x += (row_length - WIDTH * zoom) // 2
        y += (column_length - HEIGHT * zoom) // 2
        return x, y, x + WIDTH * zoom, y + HEIGHT * zoom

    def expect_keyboard_in_work_view(self, step):
        """A click on the work window's title gives it the keyboard: Ctrl+3
        and Ctrl+8 zoom its view."""
        work = e2e.work_window(self.program)
        left, top, width, _ = e2e.window_geometry(self.program, work)
        self.program.xdotool('mousemove', str(left + width // 2), str(top + 9))
        self.program.xdotool('click', '1')
        e2e.wait_until(lambda: e2e.active_window(self.program) == work, 10,
                       f'under {self.manager}, after {step}, a click on the work window did not give it the '
                       f'keyboard (active: {e2e.active_window(self.program)})', self.program)
        for key, zoom in (('ctrl+3', 3), ('ctrl+8', ZOOM)):
            self.program.xdotool('key', key)
            e2e.wait_until(lambda: self.project_box(zoom), 20,
                           f'under {self.manager}, after {step}, {key} did not zoom the work view', self.program)

    def expect_main_window_keeps_keyboard(self):
        """The main window, given the keyboard as soon as it shows, keeps it
        while the program opens the project and shows its tool windows around
        it, the work view among them under the resting pointer."""
        program = self.program
        found = []
        e2e.wait_until(lambda: found.extend(e2e.visible_windows(program, '^Tessary')) or found, 60,
                       'no main window appeared', program)
        main = found[0]
        # Asked once, as a user's click does: asking again would hide a window taking it back.
        subprocess.run(['xdotool', 'windowfocus', main], env=program.env, check=True, capture_output=True,
                       timeout=60)
        e2e.wait_for_active(program, main, f'under {self.manager} the main window did not get the keyboard')
        # Until the project shows in the work view and a few seconds after.
        shown_at = None
        while shown_at is None or time.time() - shown_at < 3:
            active = e2e.active_window(program)
            if active != main:
                name = program.xdotool('getwindowname', active) if active else None
                raise e2e.E2eFailure(f'under {self.manager} the main window lost the keyboard at start to '
                                     f'{name!r}\n{e2e.failure_screenshot(program)}')
            if shown_at is None and self.project_box(ZOOM):
                shown_at = time.time()
            time.sleep(0.05)

    def after(self, step):
        self.expect_tool_windows_on_top(step)
        self.expect_keyboard_in_work_view(step)


def menu_with_mouse(session):
    main = session.main_window()
    left, top, _, _ = e2e.window_geometry(session.program, main)
    for _ in range(2):
        open_and_close_popup(session, left + 16, top + 9, False, 'the File menu')


def open_and_close_popup(session, x, y, hold, what):
    """A press at (x, y) opens a pop-up (held for a tool group); Escape closes it."""
    program = session.program
    before = set(e2e.program_windows(program))
    program.xdotool('mousemove', str(x), str(y))
    if hold:
        program.xdotool('mousedown', '1')
    else:
        program.xdotool('click', '1')
    e2e.wait_until(lambda: set(e2e.program_windows(program)) - before, 30, f'{what} did not open', program)
    if hold:
        program.xdotool('mouseup', '1')
    # Escape a moment after the release, as a hand does (right after it, icewm
    # leaves the held button without its menu the next time).
    time.sleep(0.3)
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not set(e2e.program_windows(program)) - before, 30, f'{what} stayed open', program)


def blocks_in(session, box, colour):
    """The blocks of this colour inside a part of the screen, in screen coordinates."""
    part = session.screenshot().crop(box)
    return [(left + box[0], top + box[1], right + box[0], bottom + box[1])
            for left, top, right, bottom in e2e.find_blocks(part, colour)]


def colour_popup(session):
    """The first colour box of the upper panel, between the menu bar and the work window."""
    left, top, width, _ = e2e.window_geometry(session.program, session.main_window())
    work_top = e2e.window_geometry(session.program, e2e.work_window(session.program))[1]
    boxes = [box for box in blocks_in(session, (left, top, left + width, work_top), GREEN)
             if (box[2] - box[0], box[3] - box[1]) == COLOR_BOX_INSIDE]
    if len(boxes) != 2:
        raise e2e.E2eFailure(f'expected the two colour boxes of the upper panel, found {boxes}')
    first = min(boxes)
    for _ in range(2):
        open_and_close_popup(session, (first[0] + first[2]) // 2, (first[1] + first[3]) // 2, False,
                             'the colour pop-up')


def tool_group_popup(session):
    """The line button's menu: the button below the pressed freehand one in
    the tool palette, left of the work window."""
    left, top, _, height = e2e.window_geometry(session.program, session.main_window())
    work_left = e2e.window_geometry(session.program, e2e.work_window(session.program))[0]
    faces = [box for box in blocks_in(session, (left, top, work_left, top + height), PRESSED_FACE)
             if box[2] - box[0] >= 20 and box[3] - box[1] >= 20]
    if len(faces) != 1:
        raise e2e.E2eFailure(f'expected the pressed freehand button, found {faces}')
    freehand = faces[0]
    x, y = (freehand[0] + freehand[2]) // 2, (freehand[1] + freehand[3]) // 2 + BUTTON_STEP
    for _ in range(2):
        open_and_close_popup(session, x, y, True, "the line button's tool menu")


def file_dialog(session):
    program = session.program
    program.xdotool('windowfocus', '--sync', session.main_window())
    program.xdotool('key', 'ctrl+l')
    e2e.wait_until(lambda: e2e.visible_windows(program, '^Open Project$'), 20, 'Ctrl+L opened no file dialog',
                   program)
    e2e.wait_for_active(program, e2e.visible_windows(program, '^Open Project$')[0],
                        'the file dialog did not get the keyboard')
    program.xdotool('key', 'Escape')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Open Project$'), 20, 'Escape left the file dialog open',
                   program)


def error_box(session, executable, broken):
    """A broken project handed over by a second start: the main window comes
    forward and shows an error box, closed with Return."""
    program = session.program
    second = subprocess.run([executable, broken], env=program.env, capture_output=True, text=True,
                            timeout=30)
    if second.returncode != 0:
        raise e2e.E2eFailure(f'the second start ended with {second.returncode}: {second.stderr}')
    e2e.wait_until(lambda: e2e.visible_windows(program, '^Tessary$'), 60, 'the broken project gave no error box',
                   program)
    box = e2e.visible_windows(program, '^Tessary$')[0]
    program.xdotool('windowfocus', '--sync', box)
    program.xdotool('key', 'Return')
    e2e.wait_until(lambda: not e2e.visible_windows(program, '^Tessary$'), 20, 'Return left the error box open',
                   program)


def stroke_and_save(session, project):
    """A stroke along the project's row 12 in its left half (off the middle
    row and column, where the view is measured), saved with Ctrl+S."""
    program = session.program
    box = session.project_box(ZOOM)
    if box is None:
        raise e2e.E2eFailure(f'the work view does not show the project at zoom {ZOOM}')
    left, y = box[0], stroke_row(box)
    program.xdotool('mousemove', str(left + 2 * ZOOM), str(y))
    program.xdotool('mousedown', '1')
    for x in range(2, 27, 4):
        program.xdotool('mousemove', str(left + x * ZOOM), str(y))
        time.sleep(0.03)
    program.xdotool('mouseup', '1')
    e2e.wait_until(lambda: e2e.visible_windows(program, PROJECT_TITLE + r'\*'), 30, 'the stroke changed nothing',
                   program)
    written = e2e.file_stamp(project)
    program.xdotool('key', 'ctrl+s')
    e2e.wait_until(lambda: e2e.file_stamp(project) != written and not e2e.visible_windows(
        program, PROJECT_TITLE + r'\*'), 20, 'Ctrl+S did not save the project', program)


def stroke_row(box):
    """The screen row through the middle of the project's row 12."""
    return box[1] + 12 * ZOOM + ZOOM // 2


def quit_program(session):
    program = session.program
    program.xdotool('windowfocus', '--sync', session.main_window())
    program.xdotool('key', 'alt+F4')
    e2e.wait_until(lambda: program.process.poll() is not None, 30, 'Alt+F4 left the program running', program)


def run_under(manager, arguments, workspace):
    folder = os.path.join(workspace, manager)
    os.makedirs(folder)
    project = os.path.join(folder, 'white.tsr')
    subprocess.run([arguments.make_fixture, 'white-200', project, os.path.join(folder, 'white.png')], check=True)
    broken = os.path.join(folder, 'broken.tsr')
    with open(broken, 'w') as handle:
        handle.write('not a project\n')
    display = e2e.VirtualDisplay(window_manager=manager)
    home = os.path.join(folder, 'home')
    os.makedirs(home)
    programs = []
    try:
        # The pointer rests where the work view will show.
        subprocess.run(['xdotool', 'mousemove', '640', '512'], env=display.environment(), check=True)
        programs.append(e2e.Program(display, arguments.tessary, [project], home))
        session = Session(programs[-1], workspace, manager)
        session.expect_main_window_keeps_keyboard()
        e2e.wait_until(lambda: session.project_box(ZOOM), 30, 'the work view did not show the project',
                       session.program)
        session.after('the start with a project')
        menu_with_mouse(session)
        session.after('a menu opened with the mouse and closed with Escape')
        colour_popup(session)
        session.after('the colour pop-up')
        tool_group_popup(session)
        session.after("a tool group's pop-up menu")
        file_dialog(session)
        session.after('the file dialog')
        error_box(session, arguments.tessary, broken)
        session.after('an error box')
        stroke_and_save(session, project)
        quit_program(session)

        # Started again with the pointer away from where the work view will be.
        subprocess.run(['xdotool', 'mousemove', '5', '1000'], env=session.program.env, check=True)
        programs.append(e2e.Program(display, arguments.tessary, [project], home))
        session = Session(programs[-1], workspace, manager + '-again')
        session.main_window()
        shown = []
        e2e.wait_until(lambda: shown.append(session.project_box(ZOOM)) or shown[-1], 30,
                       f'under {manager} the reopened project does not show in the work view', session.program)
        session.expect_tool_windows_on_top('the start with the project saved after a stroke')
        box = shown[-1]
        row = session.screenshot().crop((box[0], stroke_row(box), box[2], stroke_row(box) + 1)).getdata()
        if not any(length >= 20 * ZOOM for _, length in runs(row, GREEN)):
            raise e2e.E2eFailure(f'under {manager} the reopened work view does not show the saved stroke')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{programs[-1].output() if programs else ""}')
    finally:
        for program in programs:
            program.close()
        display.close()


def test(arguments, workspace):
    for manager in e2e.WINDOW_MANAGERS:
        run_under(manager, arguments, workspace)


if __name__ == '__main__':
    e2e.run(test)
