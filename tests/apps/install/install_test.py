#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarn as `cmake --install` puts it into a prefix: the programs run from there with no
--program-dir and write nothing into the prefix, the desktop file, metainfo and man pages
pass their validators, and a structure file is of zarn's own type and opens in zarn when
the desktop hands it over. The Debian package passes lintian and its programs are hardened.

    install_test.py CMAKE BUILD_DIR

Runs the programs as an ordinary user with the prefix read-only (a root run drops to
nobody for them), and once as root to show that an installed program keeps its settings out
of a bin/ it could write to."""
import gzip
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

CMAKE = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
NOBODY = 65534
MIME_TYPE = "application/x-zarn-structure"
MIME_ICON = "application-x-zarn-structure"
APP_ID = "org.zarn.zarn"
DESKTOP = APP_ID + ".desktop"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
PROGRAMS = ["zarn", "zarn-sim", "zarnctl"]
HEADER = b"*** INSTAL STRUCTURE v11\r\n16\r\n"


def as_user(argv):
    if os.geteuid() != 0:
        return argv
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *argv]


def run(argv, **kw):
    kw.setdefault("timeout", 120)
    return subprocess.run(argv, capture_output=True, **kw)


def package_version():
    """The version CPack gives the package, which every program must show."""
    with open(os.path.join(BUILD, "CPackConfig.cmake"), encoding="utf-8") as f:
        return re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', f.read()).group(1)


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, dirs, files in os.walk(root) for n in dirs + files)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zarn_prefix_")
        os.chmod(cls.root, 0o755)
        cls.prefix = os.path.join(cls.root, "usr")
        r = run([CMAKE, "--install", BUILD, "--prefix", cls.prefix])
        if r.returncode != 0:
            raise AssertionError(r.stdout.decode() + r.stderr.decode())
        cls.share = os.path.join(cls.prefix, "share")
        cls.installed = tree(cls.prefix)
        # What the user owns: home, config home, the folder the work goes to.
        cls.home = os.path.join(cls.root, "home")
        os.mkdir(cls.home)
        if os.geteuid() == 0:
            os.chown(cls.home, NOBODY, NOBODY)
        # No desktop session: xdg-utils takes its generic path.
        session = ("DISPLAY", "WAYLAND_DISPLAY", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                   "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID")
        cls.env = {k: v for k, v in os.environ.items()
                   if not k.startswith("XDG_") and k not in session}
        cls.env.update(HOME=cls.home, XDG_CONFIG_HOME=os.path.join(cls.home, ".config"),
                       XDG_DATA_HOME=os.path.join(cls.home, ".local", "share"),
                       XDG_DATA_DIRS=f"{cls.share}:/usr/share", QT_QPA_PLATFORM="offscreen")
        # Read-only for everybody but root; the tests that run the programs run as nobody.
        for d, _, _ in os.walk(cls.prefix):
            os.chmod(d, 0o555)

    @classmethod
    def tearDownClass(cls):
        for d, _, _ in os.walk(cls.root):
            os.chmod(d, 0o755)
        shutil.rmtree(cls.root)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def user_dir(self, name):
        d = os.path.join(self.home, name)
        os.makedirs(d, exist_ok=True)
        if os.geteuid() == 0:
            os.chown(d, NOBODY, NOBODY)
        return d

    def program(self, name, *args, user=True, timeout=120):
        argv = [self.path("bin", name), *args]
        return run(as_user(argv) if user else argv, env=self.env, cwd=self.home,
                   timeout=timeout)

    def test_layout(self):
        for p in PROGRAMS:
            mode = os.stat(self.path("bin", p)).st_mode
            self.assertTrue(mode & stat.S_IXOTH, p)
        self.assertEqual(sorted(os.listdir(self.path("bin"))), PROGRAMS)
        icons = [f"icons/hicolor/{n}x{n}/{context}/{name}.png" for n in ICON_SIZES
                 for context, name in (("apps", APP_ID), ("mimetypes", MIME_ICON))]
        for f in [f"applications/{DESKTOP}", f"icons/hicolor/scalable/apps/{APP_ID}.svg",
                  f"icons/hicolor/scalable/mimetypes/{MIME_ICON}.svg",
                  "mime/packages/zarn.xml", f"metainfo/{APP_ID}.metainfo.xml",
                  "zarn/LNG_MAIN.INI", "zarn/help/ZARN_EN.HTM", "doc/zarn/README.md",
                  "doc/zarn/CONTRIBUTING.md", "doc/zarn/copyright", "doc/zarn/changelog",
                  *icons]:
            self.assertTrue(os.path.isfile(os.path.join(self.share, f)), f)
        # The PNGs are rendered at their sizes.
        for f in icons:
            with open(os.path.join(self.share, f), "rb") as png:
                head = png.read(24)
            n = int(f.split("/")[2].split("x")[0])
            self.assertEqual((head[:8], head[16:24]), (b"\x89PNG\r\n\x1a\n",
                             n.to_bytes(4, "big") * 2), f)
        for p in PROGRAMS:
            self.assertTrue(os.path.isfile(self.path("share", "man", "man1", p + ".1")), p)
        # The program's data folder holds the program's data only.
        for f in tree(os.path.join(self.share, "zarn")):
            self.assertNotRegex(f, r"\.(desktop|svg|xml|1|cmake)$|README|CMakeLists")

    def test_desktop_file_and_metainfo_pass_their_validators(self):
        desktop = os.path.join(self.share, "applications", DESKTOP)
        r = run(["desktop-file-validate", desktop])
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, b""))
        metainfo = os.path.join(self.share, "metainfo", f"{APP_ID}.metainfo.xml")
        for argv in (["appstreamcli", "validate", "--pedantic", "--no-net", metainfo],
                     ["appstreamcli", "validate-tree", "--pedantic", "--no-net", self.prefix],
                     ["appstream-util", "validate-relax", "--nonet", metainfo]):
            r = run(argv)
            out = r.stdout.decode() + r.stderr.decode()
            self.assertEqual(r.returncode, 0, out)
            # Only the note that this AppStream release does not know <developer> yet (its
            # successors read it; <developer_name> serves this one).
            notes = re.findall(r"(?m)^[EWIP]: .*$", out)
            self.assertEqual([n for n in notes if "unknown-tag developer" not in n], [], out)
        # The pieces name each other: the component id, the desktop file and its launchable,
        # the icon, the program and the type.
        with open(desktop, encoding="utf-8") as f:
            entry = dict(l.rstrip("\n").split("=", 1) for l in f if "=" in l)
        with open(metainfo, encoding="utf-8") as f:
            meta = f.read()
        self.assertIn(f"<id>{APP_ID}</id>", meta)
        self.assertIn(f'<launchable type="desktop-id">{DESKTOP}</launchable>', meta)
        self.assertIn("<project_license>GPL-3.0-or-later</project_license>", meta)
        self.assertIn(f"<mediatype>{MIME_TYPE}</mediatype>", meta)
        for p in PROGRAMS:
            self.assertIn(f"<binary>{p}</binary>", meta)
        self.assertIn(f'<release version="{package_version()}" date="', meta)
        for lang in ("de", "sl"):
            self.assertIn(f'<summary xml:lang="{lang}">', meta)
        self.assertGreaterEqual(meta.count("<p>"), 3)
        # No invented addresses.
        self.assertNotIn("<url", meta)
        self.assertNotRegex(meta, r"example\.(org|com)")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertTrue(os.path.isfile(os.path.join(
            self.share, "icons", "hicolor", "scalable", "apps", entry["Icon"] + ".svg")))
        self.assertEqual(entry["Exec"], "zarn %f")
        self.assertIn(MIME_TYPE, entry["MimeType"].split(";"))
        with open(os.path.join(self.share, "mime", "packages", "zarn.xml")) as f:
            mime = f.read()
        self.assertIn(f'type="{MIME_TYPE}"', mime)
        self.assertIn(f'<icon name="{MIME_ICON}"/>', mime)

    def test_programs_show_the_package_version(self):
        for p in PROGRAMS:
            r = self.program(p, "--version")
            self.assertEqual((r.returncode, r.stdout.decode()),
                             (0, f"{p} {package_version()}\n"), r.stderr)

    def test_window_has_its_icon(self):
        # Under an X server the window carries its icon (_NET_WM_ICON), which window managers
        # and task bars show; no desktop file or icon theme is needed for it.
        if not shutil.which("xvfb-run") or not shutil.which("xprop"):
            self.skipTest("needs xvfb-run and xprop")
        zarn = self.path("bin", "zarn")
        # The main window is the one titled "zarn" (or "zarn: FILE") with the class "zarn";
        # Qt's own helper windows may bear the program's name too.
        script = f"""
            "{zarn}" -platform xcb & pid=$!
            for i in $(seq 200); do
                id=$(xwininfo -root -tree | sed -n 's/^ *\\(0x[0-9a-f]*\\) "zarn[^"]*": ("zarn".*/\\1/p' | head -n 1)
                [ -n "$id" ] && break
                sleep 0.1
            done
            xprop -id "$id" _NET_WM_ICON | head -c 300
            kill $pid; wait $pid
        """
        env = {k: v for k, v in self.env.items() if k != "QT_QPA_PLATFORM"}
        r = run(["xvfb-run", "-a", "sh", "-c", script], env=env, cwd=self.home, timeout=120)
        out = r.stdout.decode(errors="replace")
        # "_NET_WM_ICON(CARDINAL) = Icon (16 x 16): ..." with the sizes rendered
        self.assertRegex(out, r"_NET_WM_ICON\(CARDINAL\) = ", out + r.stderr.decode())
        self.assertIn("Icon (16 x 16)", out)

    def test_man_pages_render_without_warnings_and_cover_every_command(self):
        pages = {}
        for p in PROGRAMS:
            r = run(["man", "--warnings", "-l", self.path("share", "man", "man1", p + ".1")],
                    env=dict(self.env, MANWIDTH="80"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, b"", p)
            # Bold and underlined letters come as overstrikes.
            pages[p] = re.sub(r".\x08", "", r.stdout.decode("utf-8"))
            headings = re.findall(r"(?m)^([A-Z][A-Z ]+)$", pages[p])
            wanted = ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS" if p == "zarnctl" else
                      "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO",
                      "AUTHORS", "LICENSE"]
            self.assertEqual([h for h in headings if h in wanted], wanted, p)
            # The date and version of this release in the header line; installed paths, not
            # placeholders; no backticks for quotes.
            with open(self.path("share", "man", "man1", p + ".1"), encoding="utf-8") as f:
                th = f.readline()
            self.assertRegex(th, rf'^\.TH {p.upper()} 1 "\d{{4}}-\d\d-\d\d" '
                                 rf'"zarn {re.escape(package_version())}"')
            self.assertNotIn("PREFIX", pages[p])
            self.assertNotIn("@prefix@", pages[p])
            self.assertNotIn("`", pages[p])
        # Every command that zarnctl lists has its section, with its options.
        r = self.program("zarnctl", "--help")
        listed = r.stdout.decode().split("\nCommands:\n", 1)[1]
        commands = re.findall(r"(?m)^  (\S+)", listed)
        self.assertIn("convert", commands)
        for c in commands:
            self.assertRegex(pages["zarnctl"], rf"(?m)^   {re.escape(c)}\b", c)
        self.assertIn("--bad-identification", pages["zarn-sim"])
        self.assertIn("/share/zarn/", pages["zarnctl"])

    def test_demo_runs_from_the_prefix(self):
        if b"\n  demo " not in self.program("zarnctl", "--help").stdout:
            self.skipTest("this zarnctl has no demo command")
        out = self.user_dir("demo")
        r = self.program("zarnctl", "demo", out, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        for f in ("demo.zrn", "demo.txt", "demo.pdf", "demo.log"):
            self.assertGreater(os.path.getsize(os.path.join(out, f)), 0, f)
        info = run(["pdfinfo", os.path.join(out, "demo.pdf")])
        self.assertGreater(int(re.search(rb"Pages:\s+(\d+)", info.stdout).group(1)), 0)
        shown = self.program("zarnctl", "show", os.path.join(out, "demo.zrn"), "--json")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(tree(self.prefix), self.installed)

    def test_installed_simulator_to_report(self):
        # The installed zarn-sim is the instrument; received, the file makes a report.
        work = self.user_dir("received")
        sim = subprocess.Popen(as_user([self.path("bin", "zarn-sim"), "--generate", "30"]),
                               stdout=subprocess.PIPE, env=self.env, text=True)
        try:
            device = sim.stdout.readline().strip()
            self.assertTrue(device.startswith("/dev/"), device)
            zrn = os.path.join(work, "site.zrn")
            r = self.program("zarnctl", "receive", "--port", device, "-o", zrn)
            self.assertEqual(r.returncode, 0, r.stderr)
        finally:
            sim.terminate()
            sim.wait()
            sim.stdout.close()
        pdf = os.path.join(work, "site.pdf")
        r = self.program("zarnctl", "report", zrn, "-o", pdf, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = run(["pdfinfo", pdf])
        self.assertGreater(int(re.search(rb"Pages:\s+(\d+)", info.stdout).group(1)), 0)
        self.assertEqual(tree(self.prefix), self.installed)

    def test_settings_stay_out_of_a_writable_bin(self):
        # Root may write to bin/; the settings still live in the config home.
        if os.geteuid() != 0:
            self.skipTest("needs a bin/ the program may write to: run as root")
        config = os.path.join(self.root, "root-config")
        settings = os.path.join(config, "zarn", "ZARN.INI")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write("[PORTS]\r\nCOM17=/dev/null\r\n")
        env = dict(self.env, XDG_CONFIG_HOME=config)
        r = run([self.path("bin", "zarnctl"), "receive", "--port", "COM16", "-o",
                 os.path.join(self.root, "none.zrn")], env=env, cwd=self.root)
        self.assertIn(f"section PORTS of {settings}".encode(), r.stderr)
        self.assertEqual(tree(self.prefix), self.installed)

    def mime_env(self):
        # The generic desktop: xdg-utils asks shared-mime-info (through File::MimeInfo) and
        # the desktop files' mimeinfo.cache.
        mime = os.path.join(self.root, "mime-share")
        if not os.path.isdir(mime):
            shutil.copytree(self.share, mime, ignore=shutil.ignore_patterns("zarn", "man"))
            for d, _, _ in os.walk(mime):
                os.chmod(d, 0o755)
            env = dict(self.env, XDG_DATA_DIRS=f"{mime}:/usr/share")
            for argv in (["update-mime-database", os.path.join(mime, "mime")],
                         ["update-desktop-database", os.path.join(mime, "applications")]):
                r = run(argv, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
        return dict(self.env, XDG_DATA_DIRS=f"{mime}:/usr/share")

    def test_structure_files_are_of_zarns_type(self):
        env = self.mime_env()
        files = self.user_dir("files with spaces")
        cases = [
            ("site 1.zrn", HEADER),
            ("UPPER.ZRN", HEADER),
            ("Mixed.Zrn", HEADER),
            # A file of the type whatever its first line (the program reads it too).
            ("not yet a structure.zrn", b"hello\r\n"),
            ("version10.zrn", b"*** INSTAL STRUCTURE\r\n16\r\n"),
            # Without the extension, the first line tells.
            ("renamed", HEADER),
        ]
        for name, content in cases:
            with self.subTest(name=name):
                path = os.path.join(files, name)
                with open(path, "wb") as f:
                    f.write(content)
                r = run(["xdg-mime", "query", "filetype", path], env=env)
                self.assertEqual(r.stdout.decode().strip(), MIME_TYPE, r.stderr)
        r = run(["xdg-mime", "query", "default", MIME_TYPE], env=env)
        self.assertEqual(r.stdout.decode().strip(), DESKTOP, r.stderr)

    def test_double_clicked_file_opens(self):
        env = self.mime_env()
        folder = self.user_dir("Site reports 2026")
        zrn = os.path.join(folder, "main board & sockets.zrn")
        # A whole structure file: one cut short would stop zarn at the warning that says so.
        small = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                             "structfile", "small.zrn")
        shutil.copyfile(small, zrn)
        # The desktop's launcher expands Exec; a stand-in zarn on PATH notes what it gets.
        stand_in = os.path.join(self.root, "stand-in")
        os.makedirs(stand_in, exist_ok=True)
        argv_file = os.path.join(self.root, "argv")
        with open(os.path.join(stand_in, "zarn"), "w") as f:
            f.write(f'#!/bin/sh\nfor a; do printf "%s\\0" "$a"; done > "{argv_file}"\n')
        os.chmod(os.path.join(stand_in, "zarn"), 0o755)
        desktop = os.path.join(self.share, "applications", DESKTOP)
        r = run(["gio", "launch", desktop, zrn],
                env=dict(env, PATH=stand_in + os.pathsep + env["PATH"]))
        self.assertEqual(r.returncode, 0, r.stderr)
        for _ in range(100):
            if os.path.exists(argv_file) and os.path.getsize(argv_file):
                break
            subprocess.run(["sleep", "0.1"])
        with open(argv_file, "rb") as f:
            handed = f.read().decode().split("\0")[:-1]
        self.assertEqual(handed, [zrn])
        # zarn opens it: a name it could not open would wait for OK on "file does not exist".
        r = self.program("zarn", "--exit-when-shown", *handed, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)


class DebianPackage(unittest.TestCase):
    def test_package_installs_to_usr_with_its_dependencies(self):
        out = tempfile.mkdtemp(prefix="zarn_deb_")
        self.addCleanup(shutil.rmtree, out)
        cpack = os.path.join(os.path.dirname(CMAKE), "cpack")
        r = run([cpack, "-G", "DEB", "-B", out, "--config",
                 os.path.join(BUILD, "CPackConfig.cmake")], timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        deb = os.path.join(out, debs[0])
        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Section", "Depends",
                      "Recommends"]).stdout.decode()
        self.assertIn("Package: zarn\n", fields)
        self.assertIn(f"Version: {package_version()}\n", fields)
        self.assertIn("Section: electronics\n", fields)
        # From dpkg-shlibdeps: the Qt libraries the programs link.
        for lib in ("libqt6widgets6", "libqt6printsupport6", "libqt6charts6", "libqt6svg6",
                    "libc6"):
            self.assertIn(lib, fields)
        # Qt's own dialogs in the language in use.
        self.assertRegex(fields, r"Recommends: .*qt6-translations-l10n")
        files = run(["dpkg-deb", "-c", deb]).stdout.decode()
        paths = [line.split()[-1] for line in files.splitlines()]
        for p in paths:
            self.assertTrue(p.startswith("./usr/"), p)
        for p in ["./usr/bin/zarn", "./usr/bin/zarnctl", "./usr/bin/zarn-sim",
                  "./usr/share/zarn/LNG_MAIN.INI", f"./usr/share/applications/{DESKTOP}",
                  "./usr/share/mime/packages/zarn.xml", "./usr/share/doc/zarn/changelog.gz",
                  "./usr/share/doc/zarn/copyright", "./usr/share/doc/zarn/README.md",
                  "./usr/share/man/man1/zarnctl.1.gz", "./usr/share/man/man1/zarn.1.gz",
                  "./usr/lib/zarn/zarnctl/zarnctl-commands.so"]:
            self.assertIn(p, paths)
        # Caches are refreshed by the triggers of the packages that own them; zarnctl's module
        # is private, in a folder the dynamic linker's cache never reads.
        control = run(["dpkg-deb", "-I", deb]).stdout.decode()
        self.assertNotRegex(control, r"postinst|prerm|postrm|preinst")

        root = os.path.join(out, "root")
        self.assertEqual(run(["dpkg-deb", "-x", deb, root]).returncode, 0)
        # The man pages name the package's paths, not the build's prefix.
        with gzip.open(os.path.join(root, "usr/share/man/man1/zarnctl.1.gz"), "rt") as f:
            self.assertIn("/usr/share/zarn/", f.read())
        # The copyright file is machine-readable and names what the programs link.
        with open(os.path.join(root, "usr/share/doc/zarn/copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        for text in ("License: GPL-3+", "LGPL-3", "fonts-liberation2"):
            self.assertIn(text, copyright)

        # Hardened: stack protector, fortified functions, RELRO, BIND_NOW, PIE. Stack clash
        # protection and control-flow protection are not among Debian 12's hardening flags
        # (a build picks them up where dpkg-buildflags names them).
        for p in PROGRAMS:
            r = run(["hardening-check", "--nocfprotection",
                     os.path.join(root, "usr", "bin", p)])
            self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())

        # lintian finds no error or warning; every note left is explained in packaging/.
        r = run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                 "--tag-display-limit", "0", deb], timeout=300)
        out = r.stdout.decode() + r.stderr.decode()
        tags = re.findall(r"(?m)^([EWIPX]): zarn(?: \w+)?: ([\w-]+)", out)
        self.assertEqual([t for t in tags if t[0] in "EW"], [], out)
        with open(os.path.join(SOURCE, "packaging", "lintian-notes.txt"), encoding="utf-8") as f:
            explained = {l.split(":", 1)[0] for l in f if re.match(r"^[\w-]+: \S", l)}
        self.assertEqual({t for _, t in tags} - explained, set(), out)

if __name__ == "__main__":
    unittest.main()
