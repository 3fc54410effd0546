#!/usr/bin/env python3
"""Tools picked by their keys, on a white project with a navy outline and a
red block: the pipette takes the red, the fill tool fills the outline with it,
the filled polygon tool fills a clicked triangle, Ctrl+Z takes each fill back;
the magnifier zooms out with a right click and the wheel zooms back in."""
import os
import subprocess
import time

import e2e_support as e2e

WHITE = (255, 255, 255)
NAVY = (0, 0, 160)
RED = (255, 0, 0)
OUTLINE_LEFT, OUTLINE_SIDE = 8, 20  # the fixture's outline: (8, 8) to (27, 27)


class WorkView:
    """Where the work view shows the project, found by the outline: the
    largest navy area on the screen (the preview shows it 1:1)."""

    def __init__(self, image):
        blocks = e2e.find_blocks(image, NAVY)
        if not blocks:
            raise e2e.E2eFailure('the navy outline is not on the screen')
        left, top, right, bottom = blocks[0]
        if right - left != bottom - top or (right - left) % OUTLINE_SIDE:
            raise e2e.E2eFailure(f'the outline shows as {blocks[0]}, not as a square of whole pixels')
        self.zoom = (right - left) // OUTLINE_SIDE
        self.left = left - OUTLINE_LEFT * self.zoom
        self.top = top - OUTLINE_LEFT * self.zoom

    def point(self, x, y):
        """The screen position of project pixel (x, y)'s centre, as xdotool arguments."""
        return str(self.left + x * self.zoom + self.zoom // 2), str(self.top + y * self.zoom + self.zoom // 2)

    def pixel(self, image, x, y):
        sx, sy = self.point(x, y)
        return image.load()[int(sx), int(sy)]


class Session:
    def __init__(self, program, window, workspace):
        self.program = program
        self.window = window
        self.workspace = workspace
        self.shots = 0
        # The window may still be laid out and painted: wait for the outline.
        self.view = self.wait_for_view(lambda view: True, 'the work view')

    def screenshot(self):
        self.shots += 1
        return self.program.settled_screenshot(os.path.join(self.workspace, f'shot{self.shots}.png'))

    def wait_for_view(self, accepted, what):
        """The work view once it shows the outline as a square of whole pixels
        and accepted(view) holds."""
        def reading(image):
            view = WorkView(image)
            if not accepted(view):
                raise e2e.E2eFailure(f'the view shows zoom {view.zoom}')
            return view
        self.shots += 1
        return self.program.wait_for_screen(os.path.join(self.workspace, f'shot{self.shots}.png'), reading, what)

    def rest_mouse(self):
        """Moves the mouse into the view's margin, off the project."""
        self.program.xdotool('mousemove', str(self.view.left - 20), str(self.view.top - 20))

    def click(self, x, y, button='1'):
        self.program.xdotool('mousemove', *self.view.point(x, y))
        time.sleep(0.1)
        self.program.xdotool('click', button)
        time.sleep(0.2)

    def checked_pixels(self, points, until=lambda values: True, timeout=90):
        """The pixels once two screenshots in a row agree on them (marching
        ants keep the rest of the screen moving) and until(values) holds: the
        state the caller checks, which a busy program may show late. After
        the timeout, the last values."""
        previous = None
        deadline = time.time() + timeout
        while True:
            self.shots += 1
            image = self.program.screenshot(os.path.join(self.workspace, f'shot{self.shots}.png'))
            values = {point: self.view.pixel(image, *point) for point in points}
            if (values == previous and until(values)) or time.time() > deadline:
                return values
            previous = values
            time.sleep(0.3)

    def expect(self, what, expected):
        """expected: {(x, y): colour} of project pixels."""
        self.rest_mouse()
        shown = self.checked_pixels(list(expected), until=lambda values: values == expected)
        wrong = {point: shown[point] for point, colour in expected.items() if shown[point] != colour}
        if wrong:
            raise e2e.E2eFailure(f'{what}: pixels {wrong} differ from {expected} (shot{self.shots}.png)')

    def undo(self):
        self.program.xdotool('windowfocus', '--sync', self.window)
        self.program.xdotool('key', 'ctrl+z')


def test(arguments, workspace):
    project = os.path.join(workspace, 'outlined.tsr')
    subprocess.run([arguments.make_fixture, 'outlined-64', project, os.path.join(workspace, 'outlined.png')],
                   check=True)
    display = e2e.VirtualDisplay()
    home = os.path.join(workspace, 'home')
    os.makedirs(home)
    e2e.store_tool_keys(home)
    program = e2e.Program(display, arguments.tessary, [project], home)
    try:
        window = program.wait_for_window()
        session = Session(program, window, workspace)
        if session.view.zoom != 8:
            raise e2e.E2eFailure(f'the work view shows zoom {session.view.zoom}, not the stored 8')
        untouched = {(15, 15): WHITE, (9, 9): WHITE, (8, 8): NAVY, (47, 36): WHITE, (41, 9): RED}

        e2e.choose_tool(program, window, 'shortCutPipetteTool')
        session.click(41, 9)
        e2e.choose_tool(program, window, 'shortCutFloodFill')
        session.click(15, 15)
        session.expect('the outline filled with the picked red',
                       {(15, 15): RED, (9, 9): RED, (26, 26): RED, (8, 8): NAVY, (27, 20): NAVY, (30, 30): WHITE,
                        (0, 0): WHITE})
        session.undo()
        session.expect('Ctrl+Z after the fill', untouched)

        e2e.choose_tool(program, window, 'shortCutDrawFilledPolygon')
        for x, y in ((34, 30), (60, 30), (47, 45), (34, 30)):
            session.click(x, y)
        session.expect('the clicked triangle filled',
                       {(47, 36): RED, (40, 31): RED, (36, 44): WHITE, (60, 45): WHITE, (15, 15): WHITE})
        session.undo()
        session.expect('Ctrl+Z after the polygon', untouched)

        e2e.choose_tool(program, window, 'shortCutZoomTool')
        session.click(32, 24, button='3')
        session.rest_mouse()
        zoomed_out = session.wait_for_view(lambda view: view.zoom < 8, 'a right click with the magnifier')
        session.view = zoomed_out
        program.xdotool('mousemove', *zoomed_out.point(32, 24))
        time.sleep(0.2)
        program.xdotool('click', '4')
        session.rest_mouse()
        session.wait_for_view(lambda view: view.zoom > zoomed_out.zoom,
                              f'the wheel turned up (zoom {zoomed_out.zoom} before)')
    except e2e.E2eFailure as failure:
        raise e2e.E2eFailure(f'{failure}\n{program.output()}')
    finally:
        program.close()
        display.close()


if __name__ == '__main__':
    e2e.run(test)
