"""The new-page item with the real host, its installed profile without the skin (so the host's own
tool bar shows it), and real X input: the drop-down shows the profile's colour cells and the three
installed pictures with their names; the dark cell opens a dark page; after drawing on it and
closing it, the page's history cell reopens it with its ink, the bottom corner button without, and
the top corner button deletes it from the history."""

import sys

from scribora_e2e import check, region
from e2e_tools import ITEMS, LAYER, TOOLBAR, near, run_with_installed_profile, start_with_tool_bar

CELL_W, CELL_H = 120, 100
# The installed section: three colours, then Lined, Grid and Staff; six cells make two columns.
COLOURS = [(0xFF, 0xFF, 0xFF), (0x20, 0x20, 0x20), (0x28, 0x6E, 0x3C)]
PICTURES = ["Lined", "Grid", "Staff"]
GROUND = (0xA7, 0xAC, 0xDF)  # behind the background cells
HISTORY_COLUMN = 2


def cell_origin(index, column_offset=0):
    """The top-left corner of a cell's picture rectangle, from the panel's origin."""
    return (column_offset + index // 5) * CELL_W + 5, (index % 5) * CELL_H + 5


def neutral_greys(pixels, x0, x1, y0, y1):
    """Pixels of a middle grey (no hue) in a rectangle: the labels' dark outline over a light page."""
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = pixels[(x, y)]
            if max(p) - min(p) <= 8 and 60 < max(p) < 200:
                n += 1
    return n


def main():
    return run_with_installed_profile("e2e-new-page", run)


def run(s, profile):
    bar, left, top, height0 = start_with_tool_bar(s, profile)

    def icon(name):
        return left + 20 + 42 * ITEMS.index(name), top + 10

    def bar_size():
        w = s.find_window(TOOLBAR, 2)
        return (w.right - w.left, w.bottom - w.top) if w else (0, 0)

    def press(name, dx=16, dy=16):
        x, y = icon(name)
        s.click(x + dx, y + dy)

    # The drop-down opens below the item's icon.
    px, py = left + 20 + 42 * ITEMS.index("newpage"), top + 52

    def open_panel(shot):
        """Opens the drop-down and waits until it is drawn; returns the screenshot and the bar's width."""
        press("newpage")
        s.wait_for(lambda: bar_size()[1] > height0 + 400, timeout=15, what="the new-page drop-down")

        def drawn():
            p = s.screenshot(shot)
            corners = region(p, px + 2, py + 2, 2 * CELL_W - 4, 1)
            return near(corners[(px + 2, py + 2)], GROUND, 24) and \
                near(corners[(px + 2 * CELL_W - 3, py + 2)], GROUND, 24) and p
        return s.wait_for(drawn, timeout=15, what="the drop-down drawn"), bar_size()[0]

    def closed():
        s.wait_for(lambda: bar_size()[1] == height0, timeout=15, what="the drop-down closing")

    def page_open():
        s.wait_window(LAYER, timeout=20)
        s.wait_for(lambda: (w := s.find_window(LAYER, 2)) and w.visible, what="the page shown")

    def page_closed():
        s.key("ctrl+F5")
        s.wait_for(lambda: s.count_windows(LAYER) == 0, timeout=20, what="the page closed")

    lane_y, xs = 600, list(range(300, 701, 20))

    def red_in_lane(p):
        return sum(1 for c in region(p, 300, lane_y - 3, 420, 7).values()
                   if c[0] > 150 and c[1] < 90 and c[2] < 90)

    def dark_page(shot, with_ink):
        def ok():
            p = s.screenshot(shot)
            probe = region(p, 900, 300, 1, 1)[(900, 300)]
            red = red_in_lane(p)
            return near(probe, COLOURS[1], 24) and (red >= 20 if with_ink else red == 0) and p
        return ok

    # The drop-down: the ground, the three colour cells, the three pictures with their names.
    shot, width_without_history = open_panel("newpage-panel.png")
    pixels = region(shot, px, py, 2 * CELL_W, 5 * CELL_H)
    for i, colour in enumerate(COLOURS):
        x, y = cell_origin(i)
        check(near(pixels[(px + x + 55, py + y + 45)], colour, 12), f"colour cell {i}: {pixels[(px + x + 55, py + y + 45)]}")
    for i, name in enumerate(PICTURES):
        x, y = cell_origin(3 + i)
        x, y = px + x, py + y
        cell = [pixels[(x + dx, y + dy)] for dx in range(110) for dy in range(90)]
        check(sum(1 for c in cell if min(c) > 230) > 3000, f"the {name} picture's light page")
        label = neutral_greys(pixels, x + 3, x + 50, y + 3, y + 17)
        beside = neutral_greys(pixels, x + 58, x + 105, y + 3, y + 17)
        print(f"{name}: label greys {label}, beside {beside}")
        check(label > beside + 25, f"the {name} picture's name")
    check(near(pixels[(px + 2, py + 498)], GROUND, 24), "the ground behind the cells")

    # The dark cell opens a dark page; red ink on it (the pen's red preset).
    s.click(px + 60, py + CELL_H + 50)
    closed()
    page_open()
    s.wait_for(dark_page("newpage-dark.png", False), what="a dark page")
    press("pen")
    s.wait_for(lambda: bar_size()[1] > height0 + 100, timeout=15, what="the pen drop-down")
    pen_x, pen_y = px - 42 * (ITEMS.index("newpage") - ITEMS.index("pen")), top + 52

    def red_wave_drawn():
        p = s.screenshot("newpage-pen-dropdown.png")
        return sum(1 for c in region(p, pen_x + 15, pen_y + 5 + 60 + 15, 140, 30).values()
                   if near(c, (0xD0, 0x10, 0x10))) >= 10
    s.wait_for(red_wave_drawn, timeout=15, what="the pen's red preset drawn")
    s.click(pen_x + 100, pen_y + 5 + 60 + 30)
    closed()
    s.wait_in_front(LAYER, [(xs[0], lane_y), (xs[-1], lane_y)])
    s.drag([(x, lane_y) for x in xs])
    s.wait_for(dark_page("newpage-inked.png", True), what="red ink on the dark page")
    page_closed()

    # The closed page is the first history cell: it reopens with its ink.
    shot, width = open_panel("newpage-history.png")
    check(width == width_without_history + CELL_W, f"one history column: {width} against {width_without_history}")
    hx, hy = cell_origin(0, HISTORY_COLUMN)
    check(near(region(shot, px + hx + 55, py + hy + 80, 1, 1)[(px + hx + 55, py + hy + 80)], COLOURS[1], 30),
          "the history cell shows the dark page")
    s.click(px + hx + 55, py + hy + 45)
    closed()
    page_open()
    s.wait_for(dark_page("newpage-reopened.png", True), what="the page reopened with its ink")
    page_closed()

    # The bottom corner button: the background alone.
    open_panel("newpage-history-2.png")
    s.click(px + hx + 100, py + hy + 80)
    closed()
    page_open()
    s.wait_for(dark_page("newpage-background.png", False), what="the page reopened without its ink")
    page_closed()

    # The top corner button deletes the page (the only one: reopened pages that got no new ink
    # are not kept again), and opens nothing.
    shot, width = open_panel("newpage-history-3.png")
    check(width == width_without_history + CELL_W, f"still one history column: {width}")
    s.click(px + hx + 100, py + hy + 10)
    closed()
    shot, width = open_panel("newpage-deleted.png")
    check(width == width_without_history, f"the history column is gone: {width} against {width_without_history}")
    check(s.count_windows(LAYER) == 0, "the delete button opened a page")


if __name__ == "__main__":
    sys.exit(main())
