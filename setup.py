"""Builds the kq_tw extension with the project's CMake build and puts it, with
the libraries it loads, into the package (the metadata is in pyproject.toml).

The CMake build folder is build-python/ in the checkout (KQ_TW_CMAKE_BUILD_DIR
to choose another), kept between installs so that a second one only
rebuilds what changed; CMAKE_BUILD_PARALLEL_LEVEL sets its jobs.
"""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.environ.get("KQ_TW_CMAKE_BUILD_DIR", os.path.join(ROOT, "build-python"))
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DKQ_BUILD_TESTS=OFF", "-DKQ_BUILD_TOOLS=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", build_dir, "--target", "kq_tw_python_package", "-j", jobs],
                       check=True)
        staged = os.path.join(build_dir, "python", "kq_tw")
        target = os.path.dirname(self.get_ext_fullpath(ext.name))
        os.makedirs(target, exist_ok=True)
        # The extension and the libraries under their sonames (libkq_host.so.1).
        for library in glob.glob(os.path.join(staged, "*.so")) + glob.glob(os.path.join(staged, "*.so.*")):
            shutil.copy2(library, target)


setup(ext_modules=[Extension("kq_tw._native", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": "build-python/setuptools"}})
