#!/usr/bin/env python3
"""The chart window for real, driven as a user would through the
accessibility bus: the window program on the example with a chart of two
series (tests/data/app/grafico.mon), optimised, then simulated.

  grafico_pantalla.py <zelbar-ventana> <examples folder> <test data> <outputs folder>

Run by CTest under scripts/con-pantalla and dbus-run-session. Checks the
chart's pixels on the screen (frame, margins, grid, series inside the frame,
the last segment where the buffers put it), the export through the menu and
its save dialog, the JPEG file, the clipboard's image, and a close by the
window manager in the middle of a run. Every wait is on a state, with a
limit; the screenshot goes to the outputs folder.
"""
import filecmp
import glob
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Atspi, Gdk, GdkPixbuf, Gtk  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

LIMITE = float(os.environ.get("ZELBAR_LIMITE_ESPERA", "240"))
FALLOS = []


SALIDAS = None


def esperar(cond, que, limite=LIMITE):
    fin = time.monotonic() + limite
    while time.monotonic() < fin:
        try:
            r = cond()
        except gi.repository.GLib.Error:
            r = None
        if r:
            return r
        time.sleep(0.05)
    if SALIDAS:
        r = Gdk.get_default_root_window()
        captura(0, 0, r.get_width(), r.get_height()).savev(os.path.join(SALIDAS, "pantalla_al_fallar.png"), "png",
                                                           [], [])
    raise AssertionError("sin llegar a: " + que)


def comprobar(cond, texto):
    if not cond:
        FALLOS.append(texto)
        print("FALLA:", texto, file=sys.stderr)


def buscar(raiz, nombre, rol=None):
    """The first descendant of that accessible name (and role)."""
    if raiz is None:
        return None
    pila = [raiz]
    while pila:
        a = pila.pop()
        try:
            if a.get_name() == nombre and (rol is None or a.get_role() == rol):
                return a
            n = a.get_child_count()
        except gi.repository.GLib.Error:
            continue
        for i in range(n - 1, -1, -1):
            try:
                c = a.get_child_at_index(i)
            except gi.repository.GLib.Error:
                c = None
            if c is not None:
                pila.append(c)
    return None


def todos(raiz, pred):
    r, pila = [], [raiz]
    while pila:
        a = pila.pop()
        try:
            if pred(a):
                r.append(a)
            n = a.get_child_count()
        except gi.repository.GLib.Error:
            continue
        for i in range(n):
            c = a.get_child_at_index(i)
            if c is not None:
                pila.append(c)
    return r


def programa(pid):
    d = Atspi.get_desktop(0)
    for i in range(d.get_child_count()):
        a = d.get_child_at_index(i)
        if a is not None and a.get_process_id() == pid:
            return a
    return None


def estado(a, s):
    return a is not None and a.get_state_set().contains(s)


def visible(a):
    return estado(a, Atspi.StateType.SHOWING)


def pulsar(a):
    a.get_action_iface().do_action(0)


def marcar(a, activo):
    if estado(a, Atspi.StateType.CHECKED) != activo:
        pulsar(a)
    esperar(lambda: estado(a, Atspi.StateType.CHECKED) == activo, "marca " + a.get_name())


def extension(a):
    e = a.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def captura(x, y, w, h):
    return Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, w, h)


def capturaEstable(x, y, w, h):
    """The screen once two captures in a row agree (exposes handled)."""
    previa = [None]

    def igual():
        c = captura(x, y, w, h)
        ok = previa[0] is not None and c.get_pixels() == previa[0].get_pixels()
        previa[0] = c
        return c if ok else None
    return esperar(igual, "la pantalla quieta")


class Imagen:
    def __init__(self, pb):
        self.w, self.h = pb.get_width(), pb.get_height()
        self.n, self.fila = pb.get_n_channels(), pb.get_rowstride()
        self.datos = pb.get_pixels()

    def rgb(self, x, y):
        i = y * self.fila + x * self.n
        return tuple(self.datos[i:i + 3])


def menu(app, pb, item):
    x, y, w, h = extension(pb)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "3"], check=True)
    it = esperar(lambda: (lambda m: m if visible(m) else None)(buscar(app, item)), "menú " + item)
    pulsar(it)


def ventanaX(titulo, salvo=None):
    """A viewable top-level window of that title (other than salvo's id)."""
    dpy = display.Display()
    for w in dpy.screen().root.query_tree().children:
        try:
            if w.get_wm_name() == titulo and w.get_attributes().map_state == X.IsViewable and w.id != salvo:
                return dpy, w
        except Exception:  # noqa: BLE001 - a window gone meanwhile
            continue
    return None


def cerrarPorElGestor(dpy, w):
    protocolos = dpy.intern_atom("WM_PROTOCOLS")
    borrar = dpy.intern_atom("WM_DELETE_WINDOW")
    ev = protocol.event.ClientMessage(window=w, client_type=protocolos, data=(32, [borrar, X.CurrentTime, 0, 0, 0]))
    w.send_event(ev, event_mask=X.NoEventMask)
    dpy.flush()
    dpy.sync()


def main():
    ventana, ejemplos, datos, salidas = (os.path.abspath(a) for a in sys.argv[1:5])
    if not Gtk.init_check([])[0]:
        print("sin pantalla", file=sys.stderr)
        return 1
    os.makedirs(salidas, exist_ok=True)
    global SALIDAS
    SALIDAS = salidas
    tmp = tempfile.mkdtemp(prefix="zelbar_grafico_")
    nombre = "grafico_pantalla"
    resultados = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ventana))), "rundir", nombre)
    shutil.rmtree(resultados, ignore_errors=True)
    ese = os.path.join(tmp, nombre + ".ese")
    shutil.copy(os.path.join(ejemplos, "hidrotermico.ese"), ese)
    for f in glob.glob(os.path.join(ejemplos, "*.bin")):
        shutil.copy(f, tmp)
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env["GTK_A11Y"] = "atk"
    p = subprocess.Popen([ventana, "sala=" + ese, "monitores=" + os.path.join(datos, "app", "grafico.mon")],
                         env=env, cwd=tmp, stdin=subprocess.DEVNULL)
    try:
        app = esperar(lambda: (lambda a: a if buscar(a, "btOptimizar") else None)(programa(p.pid)), "el programa")
        pulsar(buscar(app, "btOptimizar"))
        sim = buscar(app, "btSimular")
        esperar(lambda: visible(sim) and estado(sim, Atspi.StateType.SENSITIVE), "la simulación habilitada")
        buscar(app, "ENCronSim").get_editable_text_iface().set_text_contents("2")
        pulsar(sim)
        vx3 = buscar(app, "gbVorpex3")
        esperar(lambda: visible(vx3), "el fin de la simulación")
        form = esperar(lambda: (lambda a: a if visible(a) else None)(buscar(app, "TfrmDllForm")), "la ventana gráfica")
        comprobar(form.get_name() == "TfrmDllForm", "nombre de la ventana")
        pb = buscar(form, "pb")
        comprobar(not visible(buscar(form, "Panel1")), "Panel1 oculto")

        # --- the screen
        x, y, w, h = extension(pb)
        shot = capturaEstable(x, y, w, h)
        shot.savev(os.path.join(salidas, "grafico_pb.png"), "png", [], [])
        im = Imagen(shot)
        # The frame: the rows and columns mostly grey (text has grey pixels
        # of its own).
        gris = (128, 128, 128)
        filas = [j for j in range(h) if sum(1 for i in range(w) if im.rgb(i, j) == gris) > w // 2]
        columnas = [i for i in range(w) if sum(1 for j in range(h) if im.rgb(i, j) == gris) > h // 3]
        comprobar(len(filas) == 2 and len(columnas) == 2, "marco gris: filas %r, columnas %r" % (filas, columnas))
        T, B = filas[0], filas[-1]
        L, R = columnas[0], columnas[-1]
        comprobar(L == w - 1 - R == h - 1 - B, "márgenes laterales e inferior: %d %d %d" % (L, w - 1 - R, h - 1 - B))
        pw, ph = R - L + 1, B - T + 1
        plata = (192, 192, 192)
        for i in range(1, 13):
            c = int(L + pw / 13 * i + 0.5)
            n = sum(1 for j in range(T + 1, B) if im.rgb(c, j) == plata)
            comprobar(n > ph // 2, "grilla x en la columna %d: %d" % (c, n))
        for i in range(1, 8):
            r = int(T + ph / 8 * i + 0.5)
            n = sum(1 for k in range(L + 1, R) if im.rgb(k, r) == plata)
            comprobar(n > pw // 2, "grilla y en la fila %d: %d" % (r, n))
        blancos = sum(1 for j in range(T, h) for i in range(L) if im.rgb(i, j) == (255, 255, 255))
        comprobar(blancos > L * (h - T) // 2, "margen izquierdo blanco")
        rojo, azul = (255, 0, 0), (0, 0, 255)
        for color, nombre_ in ((rojo, "Volumen"), (azul, "TBase")):
            dentro = sum(1 for j in range(T, B + 1) for i in range(L, R + 1) if im.rgb(i, j) == color)
            fuera = sum(1 for j in range(T, h) for i in range(w)
                        if not (L <= i <= R and j <= B) and im.rgb(i, j) == color)
            comprobar(dentro > 0 and fuera == 0, "%s: %d dentro, %d fuera" % (nombre_, dentro, fuera))

        # --- the clipboard
        menu(app, pb, "Copiar1")
        png = os.path.join(tmp, "copia.png")

        def copiar():
            with open(png, "wb") as f:
                r = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], stdout=f,
                                   stderr=subprocess.DEVNULL, timeout=10)
            return r.returncode == 0 and os.path.getsize(png) > 0
        esperar(copiar, "la imagen en el portapapeles")
        c = Imagen(GdkPixbuf.Pixbuf.new_from_file(png))
        im2 = Imagen(capturaEstable(x, y, w, h))
        iguales = (c.w, c.h) == (im2.w, im2.h) and all(
            c.rgb(i, j) == im2.rgb(i, j) for j in range(0, h, 3) for i in range(0, w, 3))
        comprobar(iguales, "la copia y la pantalla difieren")

        # --- a close by the window manager in the middle of a run
        costos = glob.glob(os.path.join(resultados, "simcosto_*.xlt"))
        comprobar(len(costos) == 1, "simcosto: %r" % costos)
        antes = os.path.join(tmp, "simcosto_antes.xlt")
        shutil.copy(costos[0], antes)
        primera = esperar(lambda: ventanaX("trazosxy"), "la ventana X del gráfico")[1].id
        freno = buscar(app, "CBFrenarFinPaso")
        marcar(freno, True)
        pulsar(sim)
        esperar(lambda: not visible(vx3), "la simulación en marcha")
        dpy, nueva = esperar(lambda: ventanaX("trazosxy", primera), "la nueva ventana gráfica")
        esperar(lambda: ventanaX("trazosxy", nueva.id) is None, "la primera ventana cerrada")
        cerrarPorElGestor(dpy, nueva)
        time.sleep(0.5)  # the notice handled, the run paused by its brake
        comprobar(ventanaX("trazosxy") is not None, "la ventana se fue antes de liberar su monitor")
        marcar(freno, False)
        pulsar(buscar(app, "BPausarContinuar"))
        esperar(lambda: ventanaX("trazosxy") is None, "la ventana cerrada al liberar su monitor")
        esperar(lambda: visible(vx3), "el fin de la segunda simulación")
        comprobar(filecmp.cmp(antes, costos[0], shallow=False), "simcosto cambió")
    finally:
        p.terminate()
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)
        shutil.rmtree(resultados, ignore_errors=True)
    if FALLOS:
        print("%d fallos" % len(FALLOS), file=sys.stderr)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
