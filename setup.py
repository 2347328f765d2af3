"""setup.py -- the extension cadscribe._core built by the project's own
CMake (pyproject.toml holds the package's metadata): configured in
setuptools' temporary directory for the Python that runs this, only the
module's target built, its shared object copied where setuptools wants
the extension."""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        subprocess.check_call(["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                               "-DCADSCRIBE_TESTS=OFF", "-DCADSCRIBE_PYTHON3=" + sys.executable])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.check_call(["cmake", "--build", build, "--target", "cadscribe_module",
                               "-j", jobs])
        built = glob.glob(os.path.join(build, "python", "cadscribe", "_core*.so"))
        if len(built) != 1:
            raise RuntimeError("CMake built no extension (Python 3's development files and "
                               "pybind11 are needed: apt-get install python3-dev pybind11-dev)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(ext_modules=[Extension("cadscribe._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
