"""The Debian packages as built by scripts/package, unpacked with dpkg -x
into a throwaway root: installing them is not this test's business (it
would change the machine), so the programs run from the root.

twconv and twserve find their libraries through their run path
($ORIGIN/../lib/<triplet>), which in the root points into the root; the
Python extension has no such path to the system folder (it loads the
system's libkq_convert.so.1 once installed), so its run gets
LD_LIBRARY_PATH into the root's library folder. Each run records with
LD_DEBUG which libraries the loader took, and they must be the root's."""
import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

SOURCE_DIR = os.environ["SOURCE_DIR"]
PROJECT_VERSION = os.environ["PROJECT_VERSION"]
GOLDEN = os.path.join(SOURCE_DIR, "tests", "golden")
PACKAGES = ("libkq-host1", "libkq-convert1", "libkq-tw-dev", "twconv", "twserve", "python3-kq-tw")
EXAMPLES = "usr/share/doc/twconv/examples"


def multiarch():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True,
                          capture_output=True, text=True).stdout.strip()


def tree_state():
    """What git sees changed or new in the source tree (ignored files aside)."""
    return subprocess.run(["git", "-C", SOURCE_DIR, "status", "--porcelain"], check=True,
                          capture_output=True, text=True).stdout


def unit_settings(path):
    """The unit file's settings as (key, value) pairs, in order."""
    settings = []
    with open(path) as unit:
        for line in unit:
            line = line.strip()
            if line and not line.startswith(("#", ";", "[")):
                key, _, value = line.partition("=")
                settings.append((key.strip(), value.strip()))
    return settings


def environment_file(path):
    """VAR=value lines as systemd reads them (one pair of quotes taken off)."""
    variables = {}
    with open(path) as env:
        for line in env:
            line = line.strip()
            if not line or line.startswith(("#", ";")):
                continue
            name, _, value = line.partition("=")
            if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                value = value[1:-1]
            variables[name.strip()] = value
    return variables


def expand_command(command, variables):
    """ExecStart's words: $VAR splits into words at blanks, ${VAR} stays one."""
    words = []
    for word in shlex.split(command):
        whole = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
        if whole:
            words.extend(variables.get(whole.group(1), "").split())
        else:
            words.append(re.sub(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}",
                                lambda m: variables.get(m.group(1), ""), word))
    return words


class DebianPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="kq-package-test.")
        cls.output = os.path.join(cls.scratch, "debs")
        cls.root = os.path.join(cls.scratch, "root")
        before = tree_state()
        build = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "package"), "-o", cls.output],
                               capture_output=True, text=True)
        cls.tree_after = tree_state()
        cls.tree_before = before
        if build.returncode != 0:
            shutil.rmtree(cls.scratch)
            raise AssertionError(f"scripts/package failed:\n{build.stdout}\n{build.stderr}")
        cls.printed_folder = build.stdout.strip().splitlines()[-1]
        cls.debs = {}
        for deb in glob.glob(os.path.join(cls.output, "*.deb")):
            name = subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True, capture_output=True,
                                  text=True).stdout.strip()
            cls.debs[name] = deb
        for deb in cls.debs.values():
            subprocess.run(["dpkg-deb", "-x", deb, cls.root], check=True)
        cls.libdir = os.path.join(cls.root, "usr", "lib", multiarch())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def run_traced(self, command, env=None, **kwargs):
        """Runs command with the loader's log; returns the run and the
        paths of the project's libraries it loaded."""
        log = os.path.join(self.scratch, "loader")
        for old in glob.glob(log + ".*"):
            os.remove(old)
        environment = dict(os.environ if env is None else env, LD_DEBUG="libs", LD_DEBUG_OUTPUT=log)
        run = subprocess.run(command, env=environment, capture_output=True, cwd=self.scratch, **kwargs)
        loaded = set()
        for part in glob.glob(log + ".*"):
            with open(part) as f:
                loaded.update(re.findall(r"calling init: (\S*/libkq_\w+\.so[.\d]*)\n",
                                         f.read()))
        return run, loaded

    def assertLoadedFromRoot(self, loaded):
        names = {os.path.basename(path) for path in loaded}
        self.assertTrue({"libkq_convert.so.1", "libkq_host.so.1", "libkq_tw.so"} <= names, loaded)
        for path in loaded:
            self.assertTrue(os.path.realpath(path).startswith(self.libdir + os.sep), path)

    def golden(self, name):
        with open(os.path.join(GOLDEN, name), "rb") as f:
            return f.read()

    def test_builds_every_package_at_the_project_version_outside_the_tree(self):
        self.assertEqual(os.path.realpath(self.printed_folder), os.path.realpath(self.output))
        self.assertEqual(set(PACKAGES), set(self.debs) - {n for n in self.debs if n.endswith("-dbgsym")})
        for name, deb in self.debs.items():
            version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                                     text=True).stdout.strip()
            self.assertEqual(version, PROJECT_VERSION, name)
        self.assertEqual(self.tree_after, self.tree_before, "scripts/package left files in the tree")

    def test_libraries_under_their_sonames(self):
        for package, files in (("libkq-host1", ["libkq_host.so.1", "libkq_tw.so"]),
                               ("libkq-convert1", ["libkq_convert.so.1"]),
                               ("libkq-tw-dev", ["libkq_host.so", "libkq_convert.so"])):
            listing = subprocess.run(["dpkg-deb", "-c", self.debs[package]], check=True, capture_output=True,
                                     text=True).stdout
            for name in files:
                self.assertRegex(listing, rf"(?m)/{re.escape(name)}( ->|$)", f"{package} lacks {name}")

    def test_twconv_prints_the_example_letter(self):
        twconv = os.path.join(self.root, "usr", "bin", "twconv")
        run, loaded = self.run_traced([twconv, os.path.join(self.root, EXAMPLES, "letter.tw")])
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, self.golden("letter.text"))
        self.assertLoadedFromRoot(loaded)

    def test_python_package_converts_a_sample(self):
        script = ("import sys, kq_tw\n"
                  "assert kq_tw.__file__.startswith(sys.argv[1]), kq_tw.__file__\n"
                  "sys.stderr.write(kq_tw.__version__)\n"
                  "sys.stdout.write(kq_tw.convert(sys.argv[2], 'html').content)\n")
        site = os.path.join(self.root, "usr", "lib", "python3", "dist-packages")
        env = dict(os.environ, PYTHONPATH=site, LD_LIBRARY_PATH=self.libdir, PYTHONNOUSERSITE="1")
        run, loaded = self.run_traced(["/usr/bin/python3", "-c", script, site,
                                       os.path.join(self.root, EXAMPLES, "letter.tw")], env=env)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, self.golden("letter.html"))
        self.assertEqual(run.stderr.decode(), PROJECT_VERSION, "kq_tw.__version__")
        self.assertLoadedFromRoot(loaded)
        bundled = glob.glob(os.path.join(site, "kq_tw", "lib*.so*"))
        self.assertEqual(bundled, [], "the Python package carries its own copies of the libraries")

    def test_unit_is_confined(self):
        settings = dict(unit_settings(os.path.join(self.root, "lib", "systemd", "system", "twserve.service")))
        for key, value in (("Type", "exec"), ("User", "twserve"), ("ProtectSystem", "strict"),
                           ("ProtectHome", "yes"), ("PrivateTmp", "yes"), ("NoNewPrivileges", "yes"),
                           ("RestrictAddressFamilies", "AF_INET AF_INET6 AF_UNIX"),
                           ("ExecReload", "/bin/kill -HUP $MAINPID"),
                           ("EnvironmentFile", "/etc/default/twserve")):
            self.assertEqual(settings.get(key), value, key)
        filters = [v for k, v in unit_settings(os.path.join(self.root, "lib", "systemd", "system",
                                                             "twserve.service")) if k == "SystemCallFilter"]
        self.assertIn("@system-service", filters)
        limits = dict(unit_settings(os.path.join(self.root, "etc", "systemd", "system", "twserve.service.d",
                                                 "limits.conf")))
        self.assertIn("MemoryMax", limits)
        self.assertIn("LimitNOFILE", limits)

    def test_twserve_package_keeps_its_configuration_and_user(self):
        control = os.path.join(self.scratch, "twserve-control")
        subprocess.run(["dpkg-deb", "-e", self.debs["twserve"], control], check=True)
        with open(os.path.join(control, "conffiles")) as f:
            conffiles = f.read().split()
        self.assertIn("/etc/default/twserve", conffiles)
        self.assertIn("/etc/systemd/system/twserve.service.d/limits.conf", conffiles)
        with open(os.path.join(control, "postinst")) as f:
            self.assertRegex(f.read(), r"adduser --system[^\n]*\\\n[^\n]*twserve")
        with open(os.path.join(control, "postrm")) as f:
            self.assertRegex(f.read(), r"\"purge\"[\s\S]*deluser --system [^\n]*twserve")

    def test_twserve_from_its_unit_answers_health(self):
        unit = unit_settings(os.path.join(self.root, "lib", "systemd", "system", "twserve.service"))
        variables = {}
        for key, value in unit:
            if key == "EnvironmentFile":
                variables.update(environment_file(os.path.join(self.root, value.lstrip("-").lstrip("/"))))
            elif key == "Environment":
                for assignment in shlex.split(value):
                    name, _, val = assignment.partition("=")
                    variables[name] = val
        command = expand_command(dict(unit)["ExecStart"], variables)
        self.assertEqual(command[0], "/usr/bin/twserve")
        self.assertIn("--listen", command)
        command[0] = os.path.join(self.root, "usr", "bin", "twserve")
        # The configured address, on a free loopback port.
        command[command.index("--listen") + 1] = "127.0.0.1:0"
        env = dict(os.environ, TMPDIR=self.scratch)
        server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                  cwd=self.scratch, text=True)
        try:
            first = server.stdout.readline()
            match = re.fullmatch(r"listening on (127\.0\.0\.1:\d+)\n", first)
            self.assertTrue(match, first + server.stderr.read() if server.poll() is not None else first)
            with urllib.request.urlopen(f"http://{match.group(1)}/health", timeout=10) as reply:
                self.assertEqual(reply.status, 200)
            with open(os.path.join(self.root, EXAMPLES, "letter.tw"), "rb") as f:
                request = urllib.request.Request(f"http://{match.group(1)}/convert?format=text", data=f.read(),
                                                 method="PUT")
            with urllib.request.urlopen(request, timeout=30) as reply:
                self.assertEqual(reply.read(), self.golden("letter.text"))
        finally:
            server.send_signal(signal.SIGTERM)
            try:
                server.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                server.kill()
                server.communicate()
        self.assertEqual(server.returncode, 0)

    def test_lintian_finds_no_errors_nor_warnings(self):
        # Warnings that are accepted are overridden in debian/, with the reason.
        for name, deb in sorted(self.debs.items()):
            with self.subTest(package=name):
                run = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True,
                                     text=True)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertNotRegex(run.stdout, r"(?m)^[EW]: ", run.stdout)


if __name__ == "__main__":
    unittest.main()
