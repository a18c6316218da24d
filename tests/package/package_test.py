#!/usr/bin/env python3
"""The Debian package, built once from the build tree by CPack and checked as a user gets it.

    package_test.py build LAYOUT     makes the package (the ctest fixture PackageBuild)
    package_test.py check LAYOUT NAME runs the checks of one class below

LAYOUT is the JSON file the build writes with the layout the install rules lay out: the cpack
program and the build folder, the folder for the package, the programs', engines' and
extension's folders, the application id and the icon sizes."""

import gzip
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

LAYOUT = {}


def run(command, **kwargs):
    """Runs `command`; returns the finished process with its output as text."""
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def packages():
    """The packages the build makes: the program's, and the extension's when it is built."""
    names = [LAYOUT["programPackage"]]
    if LAYOUT["extensionPackage"]:
        names.append(LAYOUT["extensionPackage"])
    return names


def build_package():
    """Makes the packages into the layout's package folder with one cpack run; the folder holds
    nothing else afterwards."""
    out = LAYOUT["packageDir"]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    done = run([LAYOUT["cpack"], "-G", "DEB", "--config",
                os.path.join(LAYOUT["buildDir"], "CPackConfig.cmake"), "-B", out],
               cwd=LAYOUT["buildDir"])
    sys.stdout.write(done.stdout + done.stderr)
    debs = sorted(name for name in os.listdir(out) if name.endswith(".deb"))
    wanted = sorted("%s_%s-%s_%s.deb" % (name, LAYOUT["version"], LAYOUT["revision"],
                                         run(["dpkg", "--print-architecture"]).stdout.strip())
                    for name in packages())
    if done.returncode != 0 or debs != wanted:
        print("cpack failed (status %d) or made %s instead of %s" % (done.returncode, debs, wanted))
        return 1
    return 0


def deb_path(package=None):
    """The package file of `package` (the program's by default)."""
    package = package or LAYOUT["programPackage"]
    out = LAYOUT["packageDir"]
    debs = [name for name in os.listdir(out) if name.startswith(package + "_")
            and name.endswith(".deb")] if os.path.isdir(out) else []
    if len(debs) != 1:
        raise AssertionError("no package %s in %s: PackageBuild failed" % (package, out))
    return os.path.join(out, debs[0])


def field(name, package=None):
    done = run(["dpkg-deb", "-f", deb_path(package), name])
    return done.stdout.strip()


def depends(package=None):
    return [d.strip().split(" ")[0] for d in field("Depends", package).split(",")]


def doc_files(package):
    share = "usr/share"
    return {
        "%s/doc/%s/copyright" % (share, package): 0o644,
        "%s/doc/%s/changelog.Debian.gz" % (share, package): 0o644,
        "%s/lintian/overrides/%s" % (share, package): 0o644,
    }


def expected_files(package=None):
    """Every file `package` (the program's by default) must hold ({path below the root: mode});
    nothing else."""
    package = package or LAYOUT["programPackage"]
    if package == LAYOUT["extensionPackage"]:
        files = {"usr/%s" % LAYOUT["extension"]: 0o644}
        files.update(doc_files(package))
        return files
    app = LAYOUT["appId"]
    share = "usr/share"
    files = {
        "usr/%s/pellumar" % LAYOUT["bindir"]: 0o755,
        "usr/%s/pellumar-cli" % LAYOUT["bindir"]: 0o755,
        "usr/%s/libKestrum1.so" % LAYOUT["enginedir"]: 0o644,
        "usr/%s/libVantrel2.so" % LAYOUT["enginedir"]: 0o644,
        "%s/applications/%s.desktop" % (share, app): 0o644,
        "%s/metainfo/%s.metainfo.xml" % (share, app): 0o644,
        "%s/icons/hicolor/scalable/apps/%s.svg" % (share, app): 0o644,
        "%s/man/man1/pellumar.1.gz" % share: 0o644,
        "%s/man/man1/pellumar-cli.1.gz" % share: 0o644,
    }
    files.update(doc_files(package))
    for size in LAYOUT["iconSizes"]:
        files["%s/icons/hicolor/%dx%d/apps/%s.png" % (share, size, size, app)] = 0o644
    return files


class Unpacked(unittest.TestCase):
    """A test with the package unpacked into a temporary root (dpkg-deb -x)."""

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.temp.name, "root")
        done = run(["dpkg-deb", "-x", deb_path(), self.root])
        self.assertEqual(done.returncode, 0, done.stderr)

    def tearDown(self):
        self.temp.cleanup()

    def path(self, relative):
        return os.path.join(self.root, relative)


class Contents(Unpacked):
    """What dpkg-deb lists: the files of the layout with Debian's permissions and owner, and the
    control fields, of each package."""

    def test_files_owners_and_permissions(self):
        for package in packages():
            with self.subTest(package=package):
                self.check_files(package)

    def check_files(self, package):
        listing = run(["dpkg-deb", "-c", deb_path(package)])
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files = {}
        for line in listing.stdout.splitlines():
            perms, owner, _size, _date, _time, name = line.split(None, 5)
            name = name.split(" -> ")[0]
            with self.subTest(name=name):
                self.assertEqual(owner, "root/root")
                if perms.startswith("d"):
                    self.assertEqual(perms, "drwxr-xr-x")
                else:
                    self.assertEqual(perms[0], "-", "only plain files: " + line)
                    files[name[2:] if name.startswith("./") else name] = perms
        expected = expected_files(package)
        self.assertEqual(sorted(files), sorted(expected))
        for name, mode in expected.items():
            with self.subTest(name=name):
                self.assertEqual(files[name], "-" + self.mode_text(mode))

    @staticmethod
    def mode_text(mode):
        bits = "rwxrwxrwx"
        return "".join(bits[i] if mode & (1 << (8 - i)) else "-" for i in range(9))

    def test_control_fields(self):
        version = LAYOUT["version"] + "-" + LAYOUT["revision"]
        for package in packages():
            with self.subTest(package=package):
                self.assertEqual(field("Package", package), package)
                self.assertEqual(field("Version", package), version)
                self.assertEqual(field("Priority", package), "optional")
                self.assertEqual(field("Architecture", package),
                                 run(["dpkg", "--print-architecture"]).stdout.strip())
                self.assertRegex(field("Maintainer", package), r"^[^<>]+ <[^<>@]+@[^<>@]+>$")
                description = field("Description", package).splitlines()
                self.assertGreater(len(description), 3, "a summary and a long description")
        self.assertEqual(field("Section"), "video")
        # Found by dpkg-shlibdeps from what the programs and the engines link, plus the plugins;
        # nothing of the file manager or GTK, which only the extension needs.
        program = depends()
        for package in ("libc6", "libqt6core6", "libqt6widgets6", "libavcodec59", "libmpv2",
                        "qt6-qpa-plugins"):
            self.assertIn(package, program)
        self.assertEqual([p for p in program if "nautilus" in p or "gtk" in p], [])
        extension = LAYOUT["extensionPackage"]
        if extension:
            self.assertEqual(field("Section", extension), "gnome")
            self.assertIn("%s (= %s)" % (LAYOUT["programPackage"], version),
                          [d.strip() for d in field("Depends", extension).split(",")])
            self.assertIn("libnautilus-extension4", depends(extension))
            self.assertEqual(field("Suggests"), extension)

    def test_icons_are_rendered_in_their_sizes(self):
        for size in LAYOUT["iconSizes"]:
            png = self.path("usr/share/icons/hicolor/%dx%d/apps/%s.png"
                            % (size, size, LAYOUT["appId"]))
            with open(png, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", png)
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size), png)

    def test_compressed_files_carry_no_name_or_time(self):
        for name in ("usr/share/doc/pellumar/changelog.Debian.gz",
                     "usr/share/man/man1/pellumar.1.gz", "usr/share/man/man1/pellumar-cli.1.gz"):
            with open(self.path(name), "rb") as f:
                head = f.read(10)
            with self.subTest(name=name):
                self.assertEqual(head[:2], b"\x1f\x8b")
                self.assertEqual(head[3] & 0x08, 0, "no file name")
                self.assertEqual(head[4:8], b"\0\0\0\0", "no time")
                self.assertEqual(head[8], 2, "compressed with -9")
        with gzip.open(self.path("usr/share/doc/pellumar/changelog.Debian.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("pellumar (%s-%s) "
                                                    % (LAYOUT["version"], LAYOUT["revision"])))

    def test_binaries_are_stripped_and_have_no_run_path(self):
        for package in packages():
            root = self.path(package)
            done = run(["dpkg-deb", "-x", deb_path(package), root])
            self.assertEqual(done.returncode, 0, done.stderr)
            names = [n for n in expected_files(package)
                     if n.startswith("usr/bin/") or n.endswith(".so")]
            self.check_binaries(root, names)

    def check_binaries(self, root, names):
        for name in names:
            with self.subTest(name=name):
                path = os.path.join(root, name)
                dynamic = run(["readelf", "-d", path]).stdout
                self.assertNotIn("(RUNPATH)", dynamic)
                self.assertNotIn("(RPATH)", dynamic)
                sections = run(["readelf", "-S", "-W", path]).stdout
                self.assertNotIn(".debug_info", sections)
                self.assertNotIn(".symtab", sections)


class Lintian(unittest.TestCase):
    """Debian's package checker finds no error; the warnings and notes that remain are shown."""

    def test_no_errors(self):
        for package in packages():
            with self.subTest(package=package):
                done = run(["lintian", "--allow-root", "--display-info", "--fail-on", "error",
                            deb_path(package)])
                sys.stdout.write(done.stdout + done.stderr)
                errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
                self.assertEqual(errors, [])
                self.assertEqual(done.returncode, 0, done.stderr)


class DesktopEntry(Unpacked):
    """The desktop entry passes desktop-file-validate and offers the program for media files."""

    def test_valid_and_offers_the_program(self):
        entry = self.path("usr/share/applications/%s.desktop" % LAYOUT["appId"])
        done = run(["desktop-file-validate", entry])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout + done.stderr, "")
        keys = {}
        with open(entry, encoding="utf-8") as f:
            for line in f:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    keys[key] = value
        self.assertEqual(keys["Name"], "Korvane Drennick")
        self.assertEqual(keys["Exec"], "pellumar %F")
        self.assertEqual(keys["Icon"], LAYOUT["appId"])
        keywords = keys["Keywords"].split(";")
        for keyword in ("pellumar", "convert", "video", "audio"):
            self.assertIn(keyword, keywords)
        categories = keys["Categories"].split(";")
        for category in ("AudioVideo", "Video", "Audio"):
            self.assertIn(category, categories)
        types = keys["MimeType"].split(";")
        for mime in ("video/mp4", "video/x-matroska", "video/x-msvideo", "audio/mpeg",
                     "audio/x-wav", "audio/flac", "audio/x-mpegurl"):
            self.assertIn(mime, types)


class Metainfo(Unpacked):
    """The AppStream metainfo passes appstreamcli's check and names the same id and release."""

    def test_valid_and_consistent(self):
        name = "usr/share/metainfo/%s.metainfo.xml" % LAYOUT["appId"]
        done = run(["appstreamcli", "validate", "--no-net", "--pedantic", self.path(name)])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(self.path(name), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("<id>%s</id>" % LAYOUT["appId"], text)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % LAYOUT["appId"],
                      text)
        self.assertRegex(text, r'<release version="%s" date="\d{4}-\d\d-\d\d"/>'
                         % re.escape(LAYOUT["version"]))


class Programs(Unpacked):
    """The programs unpacked into a temporary root run with the engines of that root. The
    environment leads nowhere near the build tree (no library path, a temporary current folder),
    and the loader's own record of what it loaded (LD_DEBUG) shows where each engine came from."""

    def environment(self, debug_file):
        env = {key: value for key, value in os.environ.items()
               if key not in ("LD_LIBRARY_PATH", "LD_PRELOAD")}
        env["PATH"] = "/usr/bin:/bin"
        env["XDG_CONFIG_HOME"] = os.path.join(self.temp.name, "config")
        env["XDG_DATA_HOME"] = os.path.join(self.temp.name, "data")
        env["LD_DEBUG"] = "files"
        env["LD_DEBUG_OUTPUT"] = debug_file
        env["QT_QPA_PLATFORM"] = "offscreen"
        return env

    def loaded(self, debug_file, library):
        """The paths the loader loaded `library` from, by every process that wrote a record."""
        paths = set()
        folder, prefix = os.path.split(debug_file)
        for name in os.listdir(folder):
            if name.startswith(os.path.basename(prefix) + "."):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        found = re.search(r"file=(\S*%s) \[0\];  dynamically loaded"
                                          % re.escape(library), line)
                        if found:
                            paths.add(found.group(1))
        return paths

    def installed_engine(self, name):
        return self.path("usr/%s/%s" % (LAYOUT["enginedir"], name))

    def test_cli_lists_formats_and_converts_with_the_installed_engine(self):
        cli = self.path("usr/%s/pellumar-cli" % LAYOUT["bindir"])
        work = os.path.join(self.temp.name, "work")
        os.makedirs(os.path.join(work, "out"))
        clip = os.path.join(work, "clip.avi")
        made = run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-c:a", "mp3", clip])
        self.assertEqual(made.returncode, 0, made.stderr)
        debug = os.path.join(self.temp.name, "ld-debug")
        env = self.environment(debug)

        listed = run([cli, "--list-formats"], cwd=work, env=env)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        rows = [line.split("\t") for line in listed.stdout.splitlines()]
        formats = [row[1] for row in rows]
        # The 29 described formats in their four categories, and the Modern ones.
        self.assertEqual(len([row for row in rows if row[0] != "Modern"]), 29)
        self.assertIn("MP4", formats)
        self.assertIn("MP4 - H.265", formats)

        converted = run([cli, "--format", "MP4", "--output-dir", "out", clip], cwd=work, env=env)
        self.assertEqual(converted.returncode, 0, converted.stderr)
        output = os.path.join(work, "out", "clip.mp4")
        self.assertEqual(converted.stdout.split("\t")[0], "converted", converted.stdout)
        probed = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type:format=duration",
                      "-of", "json", output])
        self.assertEqual(probed.returncode, 0, probed.stderr)
        info = json.loads(probed.stdout)
        self.assertEqual(sorted(s["codec_type"] for s in info["streams"]), ["audio", "video"])
        self.assertAlmostEqual(float(info["format"]["duration"]), 1.0, delta=0.2)

        self.assertEqual(self.loaded(debug, "libKestrum1.so"),
                         {self.installed_engine("libKestrum1.so")})
        self.assertNotIn(LAYOUT["programDir"], self.all_records(debug))

    def all_records(self, debug_file):
        folder, prefix = os.path.split(debug_file)
        text = ""
        for name in os.listdir(folder):
            if name.startswith(os.path.basename(prefix) + "."):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    text += f.read()
        return text

    def test_window_starts_with_both_installed_engines(self):
        """The window starts under the offscreen platform with both engines of the root and
        writes its own folder as "InstallDir"; SIGTERM ends it as closing it does."""
        window = self.path("usr/%s/pellumar" % LAYOUT["bindir"])
        debug = os.path.join(self.temp.name, "ld-debug")
        env = self.environment(debug)
        process = subprocess.Popen([window], cwd=self.temp.name, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and process.poll() is None and \
                    not self.loaded(debug, "libVantrel2.so"):
                time.sleep(0.2)
            process.send_signal(signal.SIGTERM)
            _out, err = process.communicate(timeout=30)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 0, err)
        self.assertEqual(self.loaded(debug, "libKestrum1.so"),
                         {self.installed_engine("libKestrum1.so")})
        self.assertEqual(self.loaded(debug, "libVantrel2.so"),
                         {self.installed_engine("libVantrel2.so")})
        self.assertNotIn(LAYOUT["programDir"], self.all_records(debug))
        settings = os.path.join(self.temp.name, "config", "Korvane", "Drennick.conf")
        with open(settings, encoding="utf-8") as f:
            self.assertIn("InstallDir=" + os.path.dirname(window), f.read())


class Extension(unittest.TestCase):
    """The GNOME Files extension, unpacked from its own package, loads as the file manager loads
    it and offers the three entry points of a file-manager module."""

    def test_loads_with_its_entry_points(self):
        if not LAYOUT["extensionPackage"]:
            self.skipTest("the GNOME Files extension is not built")
        with tempfile.TemporaryDirectory() as temp:
            done = run(["dpkg-deb", "-x", deb_path(LAYOUT["extensionPackage"]), temp])
            self.assertEqual(done.returncode, 0, done.stderr)
            module = os.path.join(temp, "usr", LAYOUT["extension"])
            loaded = run([sys.executable, "-c",
                          "import ctypes, os, sys\n"
                          "m = ctypes.CDLL(sys.argv[1], mode=os.RTLD_NOW)\n"
                          "for name in ('nautilus_module_initialize', 'nautilus_module_shutdown',"
                          " 'nautilus_module_list_types'):\n"
                          "    getattr(m, name)\n", module])
            self.assertEqual(loaded.returncode, 0, loaded.stderr)


class ManPages(Unpacked):
    """The manual pages format without a warning, and pellumar-cli's shows every option its
    --help shows."""

    def render(self, name):
        with gzip.open(self.path("usr/share/man/man1/" + name), "rb") as f:
            source = f.read()
        done = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", "-ww", "-rLL=200n"],
                              input=source, capture_output=True)
        self.assertEqual(done.stderr.decode(), "", name)
        self.assertEqual(done.returncode, 0, name)
        return done.stdout.decode()

    def test_pages_render_and_list_every_option(self):
        self.assertIn("pellumar - convert audio and video files", self.render("pellumar.1.gz"))
        page = self.render("pellumar-cli.1.gz")
        cli = self.path("usr/%s/pellumar-cli" % LAYOUT["bindir"])
        helped = run([cli, "--help"], env={"PATH": "/usr/bin:/bin",
                                           "XDG_CONFIG_HOME": self.path("config"),
                                           "XDG_DATA_HOME": self.path("data")})
        self.assertEqual(helped.returncode, 0, helped.stderr)
        options = re.findall(r"^  (-\S+)", helped.stdout, re.MULTILINE)
        self.assertGreater(len(options), 20)
        for option in options:
            self.assertRegex(page, r"(?m)^\s+%s\b" % re.escape(option))


def main():
    global LAYOUT
    if len(sys.argv) < 3 or sys.argv[1] not in ("build", "check"):
        print(__doc__)
        return 2
    with open(sys.argv[2], encoding="utf-8") as f:
        LAYOUT = json.load(f)
    if sys.argv[1] == "build":
        return build_package()
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[3], sys.modules[__name__])
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
