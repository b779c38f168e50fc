<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Axtune</source>
        <translation>About Axtune</translation>
    </message>
    <message>
        <source>Axtune 伺服驱动器调试软件</source>
        <translation>Axtune servo drive commissioning software</translation>
    </message>
    <message>
        <source>Axtune 开源项目 · 问题与建议请提交到项目的问题列表</source>
        <translation>Axtune open-source project · please report problems and suggestions to the project&apos;s issue list</translation>
    </message>
    <message>
        <source>使用说明 (README)</source>
        <translation>User guide (README)</translation>
    </message>
    <message>
        <source>文档目录 (docs)</source>
        <translation>Documentation folder (docs)</translation>
    </message>
    <message>
        <source>操作软件版本:Ver 1.10</source>
        <translation>Software version: Ver 1.10</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>无法打开 %1
没有可用的程序打开它，请安装 xdg-utils 或直接打开该文件。</source>
        <translation>Cannot open %1
No program is available to open it; please install xdg-utils or open the file directly.</translation>
    </message>
</context>
<context>
    <name>CAlarmDlg</name>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>报警名称</source>
        <translation>Alarm name</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Cause</translation>
    </message>
    <message>
        <source>首次出现</source>
        <translation>First seen</translation>
    </message>
    <message>
        <source>清除时间</source>
        <translation>Cleared</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>警报</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>当前报警</source>
        <translation>Active alarms</translation>
    </message>
    <message>
        <source>报警历史</source>
        <translation>Alarm history</translation>
    </message>
    <message>
        <source>清除报警</source>
        <translation>Clear alarms</translation>
    </message>
    <message>
        <source>仍未清除</source>
        <translation>not cleared yet</translation>
    </message>
    <message>
        <source>报警历史无法读取：%1</source>
        <translation>The alarm history cannot be read: %1</translation>
    </message>
    <message>
        <source>报警历史中有 %1 行无法读取，未列出。</source>
        <translation>%1 lines of the alarm history cannot be read and are not listed.</translation>
    </message>
    <message>
        <source>报警历史无法写入：%1</source>
        <translation>The alarm history cannot be written: %1</translation>
    </message>
    <message>
        <source>警报未知</source>
        <translation>Alarm unknown</translation>
    </message>
    <message>
        <source>未能读取：%1</source>
        <translation>Could not be read: %1</translation>
    </message>
    <message>
        <source>无法读取警报：%1！</source>
        <translation>Cannot read the alarms: %1!</translation>
    </message>
</context>
<context>
    <name>CAxtuneView</name>
    <message>
        <source>是否退出软件？</source>
        <translation>Exit the software?</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>CCaptureWorker</name>
    <message>
        <source>读取波形数据过程中出错!可能是数据丢失或通信出现故障!</source>
        <translation>Error while reading the wave data! Data may have been lost or the communication failed!</translation>
    </message>
</context>
<context>
    <name>CCommDlg</name>
    <message>
        <source>AxtuneSoft[离线模式]</source>
        <translation>AxtuneSoft[Offline mode]</translation>
    </message>
    <message>
        <source>通信</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>机型:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>串口号:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>设备号:</source>
        <translation>Device no.:</translation>
    </message>
    <message>
        <source>离线模式</source>
        <translation>Offline mode</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>关闭串口失败，检查串口情况.</source>
        <translation>Failed to close the serial port; check the serial port.</translation>
    </message>
    <message>
        <source>关闭串口失败</source>
        <translation>Failed to close the serial port</translation>
    </message>
    <message>
        <source>连接失败,可能线路异常或端口被占用!</source>
        <translation>Connection failed: the line may be faulty or the port in use!</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接设备失败，请检查线路或设备情况！</source>
        <translation>Failed to connect to the device; please check the line and the device!</translation>
    </message>
    <message>
        <source>驱动数据库中没有机型 %1 的参数表 ParametersTable%1。</source>
        <translation>The drive database has no parameter table ParametersTable%1 for model %1.</translation>
    </message>
    <message>
        <source>机型</source>
        <translation>Model</translation>
    </message>
</context>
<context>
    <name>CGainPage</name>
    <message>
        <source>位置比例增益</source>
        <translation>Position gain</translation>
    </message>
    <message>
        <source>位置前馈</source>
        <translation>Position feed-forward</translation>
    </message>
    <message>
        <source>脉冲齿轮分子</source>
        <translation>Gear numerator</translation>
    </message>
    <message>
        <source>脉冲齿轮分母</source>
        <translation>Gear denominator</translation>
    </message>
    <message>
        <source>速度滤波器</source>
        <translation>Speed filter</translation>
    </message>
    <message>
        <source>速度前馈</source>
        <translation>Speed feed-forward</translation>
    </message>
    <message>
        <source>速度比例增益</source>
        <translation>Speed gain</translation>
    </message>
    <message>
        <source>速度积分时间常数</source>
        <translation>Speed integral time</translation>
    </message>
    <message>
        <source>转矩指令滤波器</source>
        <translation>Torque filter</translation>
    </message>
    <message>
        <source>电流环比例增益</source>
        <translation>Current gain</translation>
    </message>
    <message>
        <source>电流积分时间常数</source>
        <translation>Current integral time</translation>
    </message>
</context>
<context>
    <name>CJogControl</name>
    <message>
        <source>未连接驱动器(离线模式或串口未打开),点动未起动!</source>
        <translation>No drive connected (offline mode or serial port not open); the jog was not started!</translation>
    </message>
    <message>
        <source>运行参数页的速度未知或为0,点动未起动!</source>
        <translation>The speed on the run parameter page is unknown or 0; the jog was not started!</translation>
    </message>
    <message>
        <source>通信中断，无法从本机停止电机！</source>
        <translation>Link lost: the motor cannot be stopped from this computer!</translation>
    </message>
    <message>
        <source>P4-06 通信超时(ms)</source>
        <translation>P4-06 communication timeout (ms)</translation>
    </message>
    <message>
        <source>圈数</source>
        <translation>revolutions</translation>
    </message>
    <message>
        <source>脉冲数</source>
        <translation>pulses</translation>
    </message>
    <message>
        <source>速度(rpm)</source>
        <translation>speed (rpm)</translation>
    </message>
    <message>
        <source>正转点动</source>
        <translation>Jog forward</translation>
    </message>
    <message>
        <source>反转点动</source>
        <translation>Jog reverse</translation>
    </message>
    <message>
        <source>按住时以运行参数页的速度转动,松开即停</source>
        <translation>Turns at the run parameter page&apos;s speed while held; stops when released</translation>
    </message>
    <message>
        <source>读取驱动器设置失败(寄存器%1,%2),点动未起动!</source>
        <translation>Reading the drive&apos;s settings failed (register %1, %2); the jog was not started!</translation>
    </message>
    <message>
        <source>点动设置写入失败(寄存器%1 = %2,%3),点动未起动!</source>
        <translation>Writing the jog settings failed (register %1 = %2, %3); the jog was not started!</translation>
    </message>
    <message>
        <source>点动前的设置未能恢复:</source>
        <translation>The settings from before the jog could not be restored:</translation>
    </message>
    <message>
        <source>点动起动字未得到应答(%1)。</source>
        <translation>The jog start word got no answer (%1).</translation>
    </message>
    <message>
        <source>点动起动字写入失败(%1),点动未起动!</source>
        <translation>Writing the jog start word failed (%1); the jog was not started!</translation>
    </message>
    <message>
        <source>驱动器报警 AL-%1,点动中止。</source>
        <translation>Drive alarm AL-%1; the jog was stopped.</translation>
    </message>
    <message>
        <source>点动中通信失败(%1)。</source>
        <translation>Communication failed during the jog (%1).</translation>
    </message>
    <message>
        <source>无法从本机停止电机：%1！</source>
        <translation>The motor cannot be stopped from this computer: %1!</translation>
    </message>
    <message>
        <source>驱动器的通信超时(P4-06)为%1 ms:收不到通信时驱动器报警AL-21并停机。</source>
        <translation>The drive&apos;s communication timeout (P4-06) is %1 ms: without communication the drive raises alarm AL-21 and stops.</translation>
    </message>
    <message>
        <source>电机已停止。</source>
        <translation>The motor has stopped.</translation>
    </message>
    <message>
        <source>寄存器%1 %2 应为 %3(%4)</source>
        <translation>register %1 %2 should be %3 (%4)</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>通信</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>连接伺服</source>
        <translation>Connect servo</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>View</translation>
    </message>
    <message>
        <source>参数管理</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>试运行</source>
        <translation>Trial run</translation>
    </message>
    <message>
        <source>波形显示</source>
        <translation>Wave monitor</translation>
    </message>
    <message>
        <source>警报</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于 Axtune(&amp;A)...</source>
        <translation>&amp;About Axtune...</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>层叠</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>平铺</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>通信中断：串口 %1 已断开</source>
        <translation>Link lost: serial port %1 disconnected</translation>
    </message>
    <message>
        <source>通信恢复：串口 %1 已重新打开</source>
        <translation>Link back: serial port %1 reopened</translation>
    </message>
</context>
<context>
    <name>CParamDlg</name>
    <message>
        <source>读取</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>另存</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>下发</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>逐个下发</source>
        <translation>One by one</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>全部参数</source>
        <translation>All</translation>
    </message>
    <message>
        <source>常规参数</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>出厂比较</source>
        <translation>Factory</translation>
    </message>
    <message>
        <source>恢复出厂</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>参数管理</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>标出驱动器中与出厂值（数据库的默认值）不同的参数</source>
        <translation>Mark the parameters whose value in the drive differs from the factory value (the database&apos;s default)</translation>
    </message>
    <message>
        <source>把选中的行（Ctrl、Shift 可多选）写回出厂值</source>
        <translation>Write the factory values back to the selected rows (Ctrl and Shift select several)</translation>
    </message>
    <message>
        <source>出厂值</source>
        <translation>Factory values</translation>
    </message>
    <message>
        <source>与出厂值不同，出厂值: %1</source>
        <translation>Differs from the factory value; factory value: %1</translation>
    </message>
    <message>
        <source>以下参数的值未知，未与出厂值比较！请先上传，读回驱动器中的值。
</source>
        <translation>The values of these parameters are unknown and were not compared with the factory values! Upload first to read back the values in the drive.
</translation>
    </message>
    <message>
        <source>请先在列表中选中要恢复出厂值的参数（Ctrl、Shift 可多选）。</source>
        <translation>First select the parameters to reset to their factory values in the list (Ctrl and Shift select several).</translation>
    </message>
    <message>
        <source>驱动器未取出厂值（行中是驱动器读回的值）：</source>
        <translation>The drive did not take the factory value (the row shows the value read back from the drive):</translation>
    </message>
    <message>
        <source>值未知，未写入：</source>
        <translation>Value unknown, not written:</translation>
    </message>
    <message>
        <source>数据库中没有出厂值，未写入：</source>
        <translation>No factory value in the database, not written:</translation>
    </message>
    <message>
        <source>以下参数未恢复出厂值：
</source>
        <translation>These parameters were not reset to their factory values:
</translation>
    </message>
    <message>
        <source>读取参数列表</source>
        <translation>Load parameter list</translation>
    </message>
    <message>
        <source>无法读取参数文件 %1：%2</source>
        <translation>Cannot read the parameter file %1: %2</translation>
    </message>
    <message>
        <source>读参数</source>
        <translation>Load parameters</translation>
    </message>
    <message>
        <source>读取参数列表完毕!</source>
        <translation>Parameter list loaded!</translation>
    </message>
    <message>
        <source>另存参数</source>
        <translation>Save parameters as</translation>
    </message>
    <message>
        <source>参数文件 %1 未能保存，原有文件保持不变：%2</source>
        <translation>The parameter file %1 was not saved; the existing file is unchanged: %2</translation>
    </message>
    <message>
        <source>参数值未知：</source>
        <translation>Parameter values unknown:</translation>
    </message>
    <message>
        <source>超出范围 %1 ~ %2</source>
        <translation>out of range %1 ~ %2</translation>
    </message>
    <message>
        <source>驱动器中的值: %1</source>
        <translation>Value in the drive: %1</translation>
    </message>
    <message>
        <source>以下参数的值未知，不能%1！请先上传，读回驱动器中的值。
</source>
        <translation>The values of these parameters are unknown, so %1 is not possible! Upload first to read back the values in the drive.
</translation>
    </message>
    <message>
        <source>
常规参数的勾选不能保存, 驱动器参数照常保存.</source>
        <translation>
The common-parameter ticks cannot be saved; the drive&apos;s parameters are saved as usual.</translation>
    </message>
    <message>
        <source>保存参数</source>
        <translation>Save parameters</translation>
    </message>
    <message>
        <source>保存参数  成功!</source>
        <translation>Save parameters  succeeded!</translation>
    </message>
    <message>
        <source>保存参数  失败!</source>
        <translation>Save parameters  failed!</translation>
    </message>
    <message>
        <source>通信故障</source>
        <translation>Communication fault</translation>
    </message>
    <message>
        <source> 未读取。</source>
        <translation> not read.</translation>
    </message>
    <message>
        <source>未能从驱动器读取：</source>
        <translation>Could not read from the drive:</translation>
    </message>
    <message>
        <source> 未能读取：</source>
        <translation> could not be read: </translation>
    </message>
    <message>
        <source>读取参数过程中出错!可能是数据丢失或通信出现故障!
</source>
        <translation>Error while reading the parameters! Data may have been lost or the communication failed!
</translation>
    </message>
    <message>
        <source>
值未知的参数显示为 ?。</source>
        <translation>
Parameters whose value is unknown are shown as ?.</translation>
    </message>
    <message>
        <source>下发参数</source>
        <translation>Download parameters</translation>
    </message>
    <message>
        <source>下传参数过程中出错!可能是数据丢失或通信出现故障!</source>
        <translation>Error while downloading the parameters! Data may have been lost or the communication failed!</translation>
    </message>
    <message>
        <source> 未确认写入：</source>
        <translation> write not confirmed: </translation>
    </message>
    <message>
        <source> 未发送。</source>
        <translation> not sent.</translation>
    </message>
    <message>
        <source>下发参数到伺服驱动器中出错！
</source>
        <translation>Error downloading the parameters to the servo drive!
</translation>
    </message>
    <message>
        <source>传输出错</source>
        <translation>Transfer error</translation>
    </message>
    <message>
        <source>未能从驱动器读回：</source>
        <translation>Could not read back from the drive:</translation>
    </message>
    <message>
        <source>已跳过无法识别的行: </source>
        <translation>Skipped unrecognised lines: </translation>
    </message>
    <message>
        <source> 等，共 %1 行</source>
        <translation> and more, %1 lines in all</translation>
    </message>
</context>
<context>
    <name>CParamListCtrl</name>
    <message>
        <source>常规参数</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>参数名称</source>
        <translation>Parameter name</translation>
    </message>
    <message>
        <source>参数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>范 围</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>单 位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>备 注</source>
        <translation>Remark</translation>
    </message>
</context>
<context>
    <name>CRunParamPage</name>
    <message>
        <source>总行程 =</source>
        <translation>Travel =</translation>
    </message>
    <message>
        <source>圈数(R)</source>
        <translation>Revolutions (R)</translation>
    </message>
    <message>
        <source>+ 脉冲数(P)</source>
        <translation>+ Pulses (P)</translation>
    </message>
    <message>
        <source>速度(rpm)</source>
        <translation>Speed (rpm)</translation>
    </message>
    <message>
        <source>加速度(r/s^2)</source>
        <translation>Acceleration (r/s^2)</translation>
    </message>
    <message>
        <source>加速度时间(ms)</source>
        <translation>Acceleration time (ms)</translation>
    </message>
    <message>
        <source>减速度时间(ms)</source>
        <translation>Deceleration time (ms)</translation>
    </message>
    <message>
        <source>位置增量(P)</source>
        <translation>Position increment (P)</translation>
    </message>
    <message>
        <source>控制模式</source>
        <translation>Control mode</translation>
    </message>
    <message>
        <source>强制使能</source>
        <translation>Force enable</translation>
    </message>
    <message>
        <source>模拟运行</source>
        <translation>Simulated run</translation>
    </message>
    <message>
        <source>电机使能</source>
        <translation>Motor enable</translation>
    </message>
    <message>
        <source>0:位置控制</source>
        <translation>0: position control</translation>
    </message>
    <message>
        <source>1:模拟运行</source>
        <translation>1: simulated run</translation>
    </message>
    <message>
        <source>13:PC控制</source>
        <translation>13: PC control</translation>
    </message>
    <message>
        <source>0:不使能</source>
        <translation>0: disabled</translation>
    </message>
    <message>
        <source>1:使能</source>
        <translation>1: enabled</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>read failed</translation>
    </message>
</context>
<context>
    <name>CRunTestDlg</name>
    <message>
        <source>运行测试</source>
        <translation>Trial run</translation>
    </message>
    <message>
        <source> 读取</source>
        <translation> Load</translation>
    </message>
    <message>
        <source>另存</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>采样间隔(us)</source>
        <translation>Interval (us)</translation>
    </message>
    <message>
        <source>起动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>参数设置</source>
        <translation>Gains</translation>
    </message>
    <message>
        <source>运行参数</source>
        <translation>Run parameters</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>时间(us)</source>
        <translation>Time (us)</translation>
    </message>
    <message>
        <source>完成:%1%</source>
        <translation>Done: %1%</translation>
    </message>
    <message>
        <source>通信中断，无法从本机停止电机！</source>
        <translation>Link lost: the motor cannot be stopped from this computer!</translation>
    </message>
    <message>
        <source>未连接驱动器(离线模式或串口未打开),试运行未起动!</source>
        <translation>No drive connected (offline mode or serial port not open); the trial run was not started!</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>完成:0%</source>
        <translation>Done: 0%</translation>
    </message>
    <message>
        <source>无法从本机停止电机：%1！</source>
        <translation>The motor cannot be stopped from this computer: %1!</translation>
    </message>
    <message>
        <source>采样设置写入失败(寄存器%1 = %2,%3),试运行未起动!</source>
        <translation>Writing the capture settings failed (register %1 = %2, %3); the trial run was not started!</translation>
    </message>
    <message>
        <source>保存波形完成!</source>
        <translation>Wave saved!</translation>
    </message>
    <message>
        <source>保存波形</source>
        <translation>Save wave</translation>
    </message>
    <message>
        <source>导出显示范围</source>
        <translation>Export shown range</translation>
    </message>
    <message>
        <source>读取波形</source>
        <translation>Load wave</translation>
    </message>
    <message>
        <source>自动整定</source>
        <translation>Auto-tuning</translation>
    </message>
</context>
<context>
    <name>CStepPanel</name>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>上升时间(ms)</source>
        <translation>Rise time (ms)</translation>
    </message>
    <message>
        <source>超调量(%)</source>
        <translation>Overshoot (%)</translation>
    </message>
    <message>
        <source>调节时间2%(ms)</source>
        <translation>Settling 2% (ms)</translation>
    </message>
    <message>
        <source>调节时间5%(ms)</source>
        <translation>Settling 5% (ms)</translation>
    </message>
    <message>
        <source>最大跟随误差(P)</source>
        <translation>Peak following error (P)</translation>
    </message>
    <message>
        <source>稳态误差(P)</source>
        <translation>Steady error (P)</translation>
    </message>
    <message>
        <source>速度信号：从静止到减速前的匀速值；位置信号：从起点到行程终点</source>
        <translation>Speed signals: from standstill to the constant speed before braking; position signals: from the start to the end of travel</translation>
    </message>
    <message>
        <source>从阶跃的10%升到90%所用的时间</source>
        <translation>The time from 10% to 90% of the step</translation>
    </message>
    <message>
        <source>超出终值的最大量，以阶跃的百分比计</source>
        <translation>The largest excess over the final value, in percent of the step</translation>
    </message>
    <message>
        <source>从起动到进入并保持在终值±2%阶跃以内的时间</source>
        <translation>The time from the start until the signal stays within ±2% of the step around the final value</translation>
    </message>
    <message>
        <source>从起动到进入并保持在终值±5%阶跃以内的时间</source>
        <translation>The time from the start until the signal stays within ±5% of the step around the final value</translation>
    </message>
    <message>
        <source>整个采样中绝对值最大的跟随误差（带符号）</source>
        <translation>The following error of largest magnitude in the whole capture (with its sign)</translation>
    </message>
    <message>
        <source>采样最后十分之一的平均跟随误差（须处于匀速段或行程结束之后）</source>
        <translation>The mean following error over the last tenth of the capture (which must lie at constant speed or after the end of travel)</translation>
    </message>
</context>
<context>
    <name>CTrialPage</name>
    <message>
        <source>参数值未知：未能从驱动器读回：%1</source>
        <translation>Parameter value unknown: could not be read back from the drive: %1</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>serial port not open</translation>
    </message>
</context>
<context>
    <name>CTunePage</name>
    <message>
        <source>未连接驱动器(离线模式或串口未打开),自动整定未开始!</source>
        <translation>No drive connected (offline mode or serial port not open); auto-tuning was not started!</translation>
    </message>
    <message>
        <source>惯量</source>
        <translation>Inertia</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>验证</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>原增益</source>
        <translation>Original gains</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Begin</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>恢复原值</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>未运行</source>
        <translation>Not run yet</translation>
    </message>
    <message>
        <source>速度积分时间常数 = %1 / 速度比例增益，位置比例增益 = %2 × 速度比例增益</source>
        <translation>Speed integral time = %1 / speed gain, position gain = %2 × speed gain</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>增益Hz</source>
        <translation>Gain Hz</translation>
    </message>
    <message>
        <source>超调%</source>
        <translation>Overshoot %</translation>
    </message>
    <message>
        <source>调节ms</source>
        <translation>Settling ms</translation>
    </message>
    <message>
        <source>误差P</source>
        <translation>Error P</translation>
    </message>
    <message>
        <source>峰值Hz/dB</source>
        <translation>Peak Hz/dB</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>运行的序号和种类：惯量辨识、增益搜索、原增益对照、验证</source>
        <translation>The run&apos;s number and kind: inertia, gain search, original gains, verification</translation>
    </message>
    <message>
        <source>速度比例增益；提示中为速度积分时间常数和位置比例增益</source>
        <translation>Speed gain; its tooltip gives the speed integral time and the position gain</translation>
    </message>
    <message>
        <source>速度超出终值的最大量，以阶跃的百分比计</source>
        <translation>How far the speed goes past its final value, in percent of the step</translation>
    </message>
    <message>
        <source>调节时间：从起动到进入并保持在终值±2%阶跃以内的时间</source>
        <translation>Settling time: from the start until the speed stays within ±2% of the step around its final value</translation>
    </message>
    <message>
        <source>整个运行中绝对值最大的跟随误差(脉冲)</source>
        <translation>The following error of largest magnitude in the run (pulses)</translation>
    </message>
    <message>
        <source>速度误差频谱中最强的峰：频率和高出底噪的分贝数</source>
        <translation>The strongest peak of the speed error&apos;s spectrum: its frequency and how many dB it stands over the floor</translation>
    </message>
    <message>
        <source>超调和振荡是否在限值以内</source>
        <translation>Whether overshoot and ringing stay inside their limits</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>原值</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>建议</source>
        <translation>Proposed</translation>
    </message>
    <message>
        <source>频率(Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>自动整定未能开始</source>
        <translation>Auto-tuning could not start</translation>
    </message>
    <message>
        <source>开始…</source>
        <translation>Starting…</translation>
    </message>
    <message>
        <source>正在取消：停止电机并恢复原值…</source>
        <translation>Cancelling: stopping the motor and restoring the original values…</translation>
    </message>
    <message>
        <source>正在写入建议值…</source>
        <translation>Writing the proposed values…</translation>
    </message>
    <message>
        <source>正在恢复原值…</source>
        <translation>Restoring the original values…</translation>
    </message>
    <message>
        <source>速度积分时间常数 %1，位置比例增益 %2</source>
        <translation>Speed integral time %1, position gain %2</translation>
    </message>
    <message>
        <source>无法从本机停止电机，电机可能仍在转动！</source>
        <translation>The motor cannot be stopped from this computer and may still be turning!</translation>
    </message>
    <message>
        <source>以下参数未能恢复原值：%1</source>
        <translation>These parameters could not be restored: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1
未能写入：%2</source>
        <translation>%1
Not written: %2</translation>
    </message>
    <message>
        <source>寄存器 %1</source>
        <translation>Register %1</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>未完成：%1</source>
        <translation>Not finished: %1</translation>
    </message>
    <message>
        <source>通信中断：%1</source>
        <translation>Link lost: %1</translation>
    </message>
    <message>
        <source>驱动器报警 AL-%1</source>
        <translation>Drive alarm AL-%1</translation>
    </message>
    <message>
        <source>已恢复原值</source>
        <translation>original values restored</translation>
    </message>
    <message>
        <source>部分参数未能恢复</source>
        <translation>some parameters could not be restored</translation>
    </message>
    <message>
        <source>惯量比 %1 (残差 %2%)</source>
        <translation>inertia ratio %1 (residual %2%)</translation>
    </message>
    <message>
        <source>陷波器%1 %2 Hz</source>
        <translation>notch %1 at %2 Hz</translation>
    </message>
    <message>
        <source>验证: 超调 %1% 调节 %2 ms (原增益 %3% %4 ms)</source>
        <translation>verified: overshoot %1% settling %2 ms (original gains %3% %4 ms)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>运行参数的行程为0(圈数和脉冲数都为0),自动整定需要有终点的试运行!</source>
        <translation>The run parameters&apos; travel is 0 (0 revolutions and 0 pulses); auto-tuning needs a trial move that ends!</translation>
    </message>
    <message>
        <source>无法读取驱动器数据库的参数范围(%1),自动整定未开始!</source>
        <translation>The drive database&apos;s parameter ranges could not be read (%1); auto-tuning was not started!</translation>
    </message>
    <message>
        <source>读不到电机型号(P0-01):%1,自动整定未开始!</source>
        <translation>The motor code (P0-01) could not be read: %1; auto-tuning was not started!</translation>
    </message>
    <message>
        <source>驱动器数据库中没有电机%1的数据(%2),自动整定未开始!</source>
        <translation>The drive database has no data for motor %1 (%2); auto-tuning was not started!</translation>
    </message>
    <message>
        <source>已写入 %1 个参数并读回</source>
        <translation>%1 parameters written and read back</translation>
    </message>
    <message>
        <source>写入未完成：%1</source>
        <translation>Writing not finished: %1</translation>
    </message>
</context>
<context>
    <name>CWaveDlg</name>
    <message>
        <source>开始采集</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>波形显示</source>
        <translation>Wave monitor</translation>
    </message>
    <message>
        <source> 读取</source>
        <translation> Load</translation>
    </message>
    <message>
        <source>另存</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>采样间隔(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>时间(ms)</source>
        <translation>Time (ms)</translation>
    </message>
    <message>
        <source>波形显示窗口隐藏时已停止采集，按“开始采集”重新开始。</source>
        <translation>The capture stopped while the wave monitor was hidden; press “Start capture” to start again.</translation>
    </message>
    <message>
        <source>读取波形数据过程中出错!可能是数据丢失或通信出现故障!</source>
        <translation>Error while reading the wave data! Data may have been lost or the communication failed!</translation>
    </message>
    <message>
        <source>通信故障</source>
        <translation>Communication fault</translation>
    </message>
    <message>
        <source>保存波形完成!</source>
        <translation>Wave saved!</translation>
    </message>
    <message>
        <source>保存波形</source>
        <translation>Save wave</translation>
    </message>
    <message>
        <source>导出显示范围</source>
        <translation>Export shown range</translation>
    </message>
    <message>
        <source>读取波形</source>
        <translation>Load wave</translation>
    </message>
</context>
<context>
    <name>CaptureReport</name>
    <message>
        <source>通信连接已中断(串口断开、关闭或重新打开),采集未读取。</source>
        <translation>The link was interrupted (serial port disconnected, closed or reopened); the capture was not read.</translation>
    </message>
    <message>
        <source>通信连接已中断(串口断开、关闭或重新打开),读取到此结束:已读到%1块(共%2块),其余不再读取。</source>
        <translation>The link was interrupted (serial port disconnected, closed or reopened); reading ends here: %1 blocks read (of %2), the rest are not read.</translation>
    </message>
    <message>
        <source>%1块未读到(共%2块)。</source>
        <translation>%1 blocks not read (of %2).</translation>
    </message>
    <message>
        <source>缺失时段:</source>
        <translation>Missing spans:</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等共%1段</source>
        <translation> and more, %1 spans in all</translation>
    </message>
    <message>
        <source>最后一次原因:%1</source>
        <translation>Last cause: %1</translation>
    </message>
    <message>
        <source>采集超时:%1秒内读不到驱动器的采样点数(%2)!</source>
        <translation>Capture timed out: the drive&apos;s sample count could not be read within %1 s (%2)!</translation>
    </message>
    <message>
        <source>采集超时:驱动器在%1秒内只采集了%2个点(共需%3个)!</source>
        <translation>Capture timed out: the drive captured only %2 points within %1 s (%3 needed)!</translation>
    </message>
    <message>
        <source>完成:100%</source>
        <translation>Done: 100%</translation>
    </message>
    <message>
        <source>完成:%1%(不完整)</source>
        <translation>Done: %1% (incomplete)</translation>
    </message>
</context>
<context>
    <name>ChannelSignals</name>
    <message>
        <source>&lt;==不选==&gt;</source>
        <translation>&lt;==None==&gt;</translation>
    </message>
    <message>
        <source>电机位置</source>
        <translation>Motor position</translation>
    </message>
    <message>
        <source>位置指令</source>
        <translation>Position command</translation>
    </message>
    <message>
        <source>跟随误差</source>
        <translation>Following error</translation>
    </message>
    <message>
        <source>速度指令</source>
        <translation>Speed command</translation>
    </message>
    <message>
        <source>A电流</source>
        <translation>Current A</translation>
    </message>
    <message>
        <source>B电流</source>
        <translation>Current B</translation>
    </message>
    <message>
        <source>C电流</source>
        <translation>Current C</translation>
    </message>
    <message>
        <source>转矩指令</source>
        <translation>Torque command</translation>
    </message>
    <message>
        <source>当前转矩</source>
        <translation>Actual torque</translation>
    </message>
    <message>
        <source>电机绝对位置</source>
        <translation>Absolute position</translation>
    </message>
    <message>
        <source>瞬时转速</source>
        <translation>Actual speed</translation>
    </message>
</context>
<context>
    <name>LinkFailure</name>
    <message>
        <source>串口已断开</source>
        <translation>serial port disconnected</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>serial port not open</translation>
    </message>
    <message>
        <source>串口读写失败</source>
        <translation>serial port read/write failed</translation>
    </message>
    <message>
        <source>驱动器无应答</source>
        <translation>no answer from the drive</translation>
    </message>
    <message>
        <source>应答校验错误</source>
        <translation>reply checksum error</translation>
    </message>
    <message>
        <source>应答来自其他站号</source>
        <translation>reply from another station</translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation>malformed reply</translation>
    </message>
    <message>
        <source>请求无法发送</source>
        <translation>request cannot be sent</translation>
    </message>
    <message>
        <source>驱动器不支持该功能(异常码 1)</source>
        <translation>the drive does not support this function (exception code 1)</translation>
    </message>
    <message>
        <source>驱动器没有该寄存器(异常码 2)</source>
        <translation>the drive has no such register (exception code 2)</translation>
    </message>
    <message>
        <source>驱动器拒绝了该值(异常码 3)</source>
        <translation>the drive refused the value (exception code 3)</translation>
    </message>
    <message>
        <source>驱动器内部故障(异常码 4)</source>
        <translation>drive internal fault (exception code 4)</translation>
    </message>
    <message>
        <source>驱动器拒绝了该请求(异常码 %1)</source>
        <translation>the drive refused the request (exception code %1)</translation>
    </message>
</context>
<context>
    <name>ParamTable</name>
    <message>
        <source>数据连接库失败！</source>
        <translation>Failed to connect to the database!</translation>
    </message>
    <message>
        <source>参数表 %1 中地址 %2 有不止一条记录：每个地址只能有一条，参数表未读入。</source>
        <translation>Parameter table %1 has more than one record at address %2: each address may have only one; the parameter table was not read.</translation>
    </message>
    <message>
        <source>参数表 %1 中有 %2 条记录未读入：地址不在 0~199 之内，或已超过 200 条。</source>
        <translation>%2 records of parameter table %1 were not read: their address is not within 0~199, or there are more than 200.</translation>
    </message>
</context>
<context>
    <name>PlotFile</name>
    <message>
        <source>读取波形</source>
        <translation>Load wave</translation>
    </message>
    <message>
        <source>采集列表为空，没有需保存的数据!</source>
        <translation>The capture list is empty; there is nothing to save!</translation>
    </message>
    <message>
        <source>保存波形</source>
        <translation>Save wave</translation>
    </message>
    <message>
        <source>无法保存波形文件%1：%2
原有的文件保持不变。</source>
        <translation>Cannot save the wave file %1: %2
The existing file is unchanged.</translation>
    </message>
</context>
<context>
    <name>Plotix</name>
    <message>
        <source>光标 A</source>
        <translation>Cursor A</translation>
    </message>
    <message>
        <source>光标 B</source>
        <translation>Cursor B</translation>
    </message>
    <message>
        <source>保留为参考</source>
        <translation>Keep as reference</translation>
    </message>
    <message>
        <source>清除参考</source>
        <translation>Clear reference</translation>
    </message>
    <message>
        <source>导出图片...</source>
        <translation>Export picture...</translation>
    </message>
    <message>
        <source>导出显示范围...</source>
        <translation>Export shown range...</translation>
    </message>
    <message>
        <source>频谱</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export picture</translation>
    </message>
    <message>
        <source>无法保存图片%1，原有的文件保持不变。</source>
        <translation>Cannot save the picture %1; the existing file is unchanged.</translation>
    </message>
    <message>
        <source>/单位</source>
        <translation>/unit</translation>
    </message>
    <message>
        <source>采样间隔未知</source>
        <translation>interval unknown</translation>
    </message>
    <message>
        <source>%1 数据不足</source>
        <translation>%1 too few samples</translation>
    </message>
    <message>
        <source>%1 无明显峰值</source>
        <translation>%1 no clear peak</translation>
    </message>
    <message>
        <source>频率(Hz)</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>频率(1/单位)</source>
        <translation>Frequency (1/unit)</translation>
    </message>
</context>
<context>
    <name>PlotixSizeDialog</name>
    <message>
        <source>导出图片</source>
        <translation>Export picture</translation>
    </message>
    <message>
        <source>保持比例</source>
        <translation>Keep aspect ratio</translation>
    </message>
    <message>
        <source>宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>高度</source>
        <translation>Height</translation>
    </message>
</context>
<context>
    <name>SlotStates</name>
    <message>
        <source>尚未从驱动器读取</source>
        <translation>not read from the drive yet</translation>
    </message>
</context>
<context>
    <name>TransferText</name>
    <message>
        <source>寄存器 %1</source>
        <translation>register %1</translation>
    </message>
    <message>
        <source>寄存器 %1~%2</source>
        <translation>registers %1~%2</translation>
    </message>
    <message>
        <source>%1，超出范围 %2 ~ %3</source>
        <translation>%1, out of range %2 ~ %3</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等，共 %1 个</source>
        <translation> and more, %1 in all</translation>
    </message>
    <message>
        <source> 被拒绝，整块未写入：</source>
        <translation> refused, the whole block was not written: </translation>
    </message>
    <message>
        <source>  参数 %1 = %2</source>
        <translation>  parameter %1 = %2</translation>
    </message>
    <message>
        <source>逐个下发在寄存器 %1 处中止：%2。</source>
        <translation>One-by-one download stopped at register %1: %2.</translation>
    </message>
    <message>
        <source> 已写入，</source>
        <translation> written, </translation>
    </message>
    <message>
        <source> 未写入。</source>
        <translation> not written.</translation>
    </message>
    <message>
        <source>驱动器拒绝了 %1 个寄存器：</source>
        <translation>The drive refused %1 registers:</translation>
    </message>
    <message>
        <source>逐个下发完成，驱动器拒绝了 %1 个寄存器，其余已写入：</source>
        <translation>One-by-one download done; the drive refused %1 registers, the rest were written:</translation>
    </message>
    <message>
        <source>  寄存器 %1 = %2：%3</source>
        <translation>  register %1 = %2: %3</translation>
    </message>
    <message>
        <source>  等，共 %1 个</source>
        <translation>  and more, %1 in all</translation>
    </message>
</context>
<context>
    <name>TuneAssistant</name>
    <message>
        <source>合格</source>
        <translation>sound</translation>
    </message>
    <message>
        <source>超调过大</source>
        <translation>overshoot too large</translation>
    </message>
    <message>
        <source>振荡</source>
        <translation>ringing</translation>
    </message>
    <message>
        <source>共振, 设陷波器</source>
        <translation>resonance, set a notch</translation>
    </message>
    <message>
        <source>无结果</source>
        <translation>no result</translation>
    </message>
</context>
<context>
    <name>TuneDrive</name>
    <message>
        <source>负载惯量比</source>
        <translation>Load inertia ratio</translation>
    </message>
    <message>
        <source>速度比例增益</source>
        <translation>Speed gain</translation>
    </message>
    <message>
        <source>速度积分时间常数</source>
        <translation>Speed integral time</translation>
    </message>
    <message>
        <source>位置比例增益</source>
        <translation>Position gain</translation>
    </message>
    <message>
        <source>陷波器1频率</source>
        <translation>Notch 1 frequency</translation>
    </message>
    <message>
        <source>陷波器1深度</source>
        <translation>Notch 1 depth</translation>
    </message>
    <message>
        <source>陷波器2频率</source>
        <translation>Notch 2 frequency</translation>
    </message>
    <message>
        <source>陷波器2宽度</source>
        <translation>Notch 2 width</translation>
    </message>
    <message>
        <source>陷波器2深度</source>
        <translation>Notch 2 depth</translation>
    </message>
    <message>
        <source>转矩指令滤波器</source>
        <translation>Torque filter</translation>
    </message>
</context>
<context>
    <name>TuneEngine</name>
    <message>
        <source>速度误差</source>
        <translation>speed error</translation>
    </message>
    <message>
        <source>转矩</source>
        <translation>torque</translation>
    </message>
    <message>
        <source>共振搜索: 速度比例增益 %1 Hz</source>
        <translation>Resonance search: speed gain %1 Hz</translation>
    </message>
    <message>
        <source>陷波器%1: %2 Hz</source>
        <translation>Notch %1: %2 Hz</translation>
    </message>
    <message>
        <source>保存原值</source>
        <translation>Keeping the original values</translation>
    </message>
    <message>
        <source>原增益试运行</source>
        <translation>Trial move at the original gains</translation>
    </message>
    <message>
        <source>惯量辨识</source>
        <translation>Inertia identification</translation>
    </message>
    <message>
        <source>负载惯量比 %1 %</source>
        <translation>Load inertia ratio %1 %</translation>
    </message>
    <message>
        <source>验证: 速度比例增益 %1 Hz</source>
        <translation>Verify: speed gain %1 Hz</translation>
    </message>
    <message>
        <source>恢复原值</source>
        <translation>Restoring the original values</translation>
    </message>
    <message>
        <source>等待通讯恢复</source>
        <translation>Waiting for the link to return</translation>
    </message>
    <message>
        <source>核对驱动器</source>
        <translation>Checking the drive behind the port</translation>
    </message>
</context>
<context>
    <name>WaveFile</name>
    <message>
        <source>波形文件不完整：文件在数据行之前就结束了（只有%1行）。</source>
        <translation>The wave file is incomplete: it ends before the data lines (only %1 lines).</translation>
    </message>
    <message>
        <source>波形文件的采样间隔为0，无法换算数据点的位置。</source>
        <translation>The wave file&apos;s interval is 0; the positions of its points cannot be worked out.</translation>
    </message>
    <message>
        <source>波形文件的点数%1超出范围(0..65535)。</source>
        <translation>The wave file&apos;s point count %1 is out of range (0..65535).</translation>
    </message>
    <message>
        <source>无法打开文件 %1：%2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>读取文件 %1 出错：%2</source>
        <translation>Error reading the file %1: %2</translation>
    </message>
    <message>
        <source>非法采样间隔:%1</source>
        <translation>Invalid interval: %1</translation>
    </message>
    <message>
        <source>非法路径:</source>
        <translation>Invalid path: </translation>
    </message>
    <message>
        <source>非法文件扩展名:</source>
        <translation>Invalid file extension: </translation>
    </message>
</context>
</TS>
